// SPDX-License-Identifier: MIT
#include "client/about_dialog.h"

#include <QAbstractButton>
#include <QPainter>

#include "controls/skin_control_maker.h"
#include "platform/ui/dialog_base.h"
#include "platform/ui/pictures.h"
#include "platform/ui/window_messages.h"
#include "resources/client/client_windows.h"

namespace yarro {
namespace {

// The dialogs' light background, where the picture does not reach.
constexpr QColor kBackground{231, 231, 214};

class AboutDialog : public DialogBase {
 public:
  explicit AboutDialog(QWidget* owner) : DialogBase(owner) {
    BuildFromTemplate(AboutTemplate(), {{IDOK, MakeSkinButton}});
    // The labels stand on the picture; the skinned button keeps its face.
    ShowPictureThroughControls(this, QColor(), /*keepButtons=*/true);
    if (auto* ok = ControlById<QAbstractButton>(this, IDOK)) {
      connect(ok, &QAbstractButton::clicked, this, [this] { done(IDOK); });
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), kBackground);
    PaintPicture(painter, *this, LoadPicture(IDB_ABOUT_BACKGROUND));
  }
};

}  // namespace

void ShowAboutDialog(QWidget* owner) {
  AboutDialog dialog(owner);
  dialog.exec();
}

}  // namespace yarro
