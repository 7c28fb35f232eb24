// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "platform/ui/tray_icon.h"

class QWidget;

namespace yarro {

class ClientState;

// The main window's tray icon (identifier 1) and its two looks: online
// (icon 159, "双击恢复原窗口") and offline (icon 166, " 您已经离线"). While
// the client is locked the lock dialog carries the tray, so the connection
// state goes to it instead.
class MainTray {
 public:
  static constexpr unsigned kIconId = 1;

  // `onMouse` gets the icon's mouse messages (WM_TRAY_NOTIFY's lParam).
  MainTray(ClientState& state, TrayIcon::Callback onMouse);
  ~MainTray();
  MainTray(const MainTray&) = delete;
  MainTray& operator=(const MainTray&) = delete;

  // Adds the icon with the online look; no change when it is there already.
  void AddOnline();
  // SetTrayOnline: the lock dialog is told while locked; otherwise the icon
  // is deleted and added again with the look.
  void SetOnline(bool online);
  void Remove();

  TrayIcon& Icon() { return icon_; }

  // The tray menu (the first pop-up of menu 161) at the cursor; the chosen
  // command goes to `onCommand`.
  static void ShowMenu(QWidget* owner, const std::function<void(int)>& onCommand);

 private:
  void Add(bool online);

  ClientState& state_;
  TrayIcon icon_;
  TrayIcon::Callback onMouse_;
};

}  // namespace yarro
