// SPDX-License-Identifier: MIT
#include "client/main_tray.h"

#include <QCursor>
#include <QMenu>

#include "client/state/client_state.h"
#include "platform/ui/menu_template.h"
#include "resources/client/client_strings.h"
#include "resources/client/client_windows.h"

namespace yarro {

// The icon is registered in the shared state so that other code can reach it. The destructor
// withdraws it.
MainTray::MainTray(ClientState& state, TrayIcon::Callback onMouse) : state_(state), onMouse_(std::move(onMouse)) {
  state_.SetMainTrayIcon(&icon_);
}

MainTray::~MainTray() {
  icon_.Delete();
  // Cleared only while the state still points here, so an icon registered later is kept.
  if (state_.MainTrayIcon() == &icon_) state_.SetMainTrayIcon(nullptr);
}

void MainTray::Add(bool online) {
  icon_.Add(kIconId, online ? IDI_CLIENT : IDI_OFFLINE,
            ClientStrings().Text(online ? IDS_TRAY_ONLINE_TIP : IDS_TRAY_OFFLINE_TIP), onMouse_);
}

void MainTray::AddOnline() { Add(true); }

void MainTray::SetOnline(bool online) {
  // While locked, the icon is left alone. When the lock dialog is no ConnectionStateReceiver,
  // nothing is told.
  if (state_.Locked()) {
    if (auto* lock = dynamic_cast<ConnectionStateReceiver*>(state_.LockDialog())) lock->SetConnectionOnline(online);
    return;
  }
  // Deleted first, so identifier 1 comes back with the new look.
  icon_.Delete();
  Add(online);
}

void MainTray::Remove() { icon_.Delete(); }

void MainTray::ShowMenu(QWidget* owner, const std::function<void(int)>& onCommand) {
  const MenuTemplate& table = TrayMenuTemplate();
  // An empty template shows no menu.
  if (table.popups.empty()) return;
  QMenu menu(owner);
  BuildMenu(&menu, table.popups.front(), onCommand);
  // Blocks until a command is chosen or the menu is dismissed.
  menu.exec(QCursor::pos());
}

}  // namespace yarro
