// SPDX-License-Identifier: MIT
#include "updater/updater_about_box.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include "platform/ui/pictures.h"
#include "platform/ui/window_messages.h"
#include "resources/updater/updater_resources.h"

namespace yarro {

void ShowUpdaterAboutBox(QWidget* owner) {
  QDialog box(owner);
  const auto controls = BuildDialog(&box, UpdaterAboutTemplate());
  // Fixes the dialog at the size it has after BuildDialog, so the user cannot resize it.
  box.setFixedSize(box.size());
  // The first control is taken as the icon; when it is not a QLabel the cast yields null and no
  // picture is set.
  if (auto* icon = qobject_cast<QLabel*>(controls.front())) {
    icon->setPixmap(LoadIconResource(IDI_UPDATER).pixmap(32, 32));
  }
  if (auto* ok = ControlById<QPushButton>(&box, IDOK)) {
    QObject::connect(ok, &QPushButton::clicked, &box, &QDialog::accept);
  }
  box.exec();
}

}  // namespace yarro
