// SPDX-License-Identifier: MIT
#include "account/lock_dialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>
#include <cstdint>
#include <cstring>
#include <string>

#include "controls/skin_button.h"
#include "controls/skin_control_maker.h"
#include "controls/skin_edit.h"
#include "platform/ui/gbk_text.h"
#include "platform/ui/message_box.h"
#include "platform/ui/pictures.h"
#include "platform/ui/string_table.h"
#include "platform/ui/window_messages.h"
#include "protocol/md5.h"
#include "resources/client/client_strings.h"
#include "resources/client/client_windows.h"

namespace yarro {

LockDialog::LockDialog(QWidget* owner) : DialogBase(owner) {
  BuildFromTemplate(LockTemplate(), {{IDC_LOCK_ACCOUNT, MakeSkinEdit},
                                     {IDC_LOCK_PASSWORD, MakeSkinEdit},
                                     {IDC_UNLOCK, MakeSkinButton}});
  account_ = ControlById<SkinEdit>(this, IDC_LOCK_ACCOUNT);
  password_ = ControlById<SkinEdit>(this, IDC_LOCK_PASSWORD);
  unlockButton_ = ControlById<SkinButton>(this, IDC_UNLOCK);
  // Buttons keep their own face; the texts stand on the picture.
  ShowPictureThroughControls(this, QColor(), true);
  background_ = LoadPicture(IDB_LOCK_BACKGROUND);

  hideOwner_.setInterval(kHideOwnerPeriodMs);
  connect(&hideOwner_, &QTimer::timeout, this, [this] {
    if (QWidget* mainWindow = parentWidget()) mainWindow->hide();
  });
  connect(unlockButton_, &QAbstractButton::clicked, this, &LockDialog::Unlock);

  Open();
}

LockDialog::~LockDialog() { Leave(); }

void LockDialog::Open() {
  setWindowIcon(LoadIconResource(IDI_CLIENT));
  ClientState* state = ClientState::Instance();
  if (state != nullptr) {
    const char* account = state->Session().Account();
    account_->setText(FromGbk(std::string(account, strnlen(account, GatewaySession::kAccountSize))));
  }
  if (QWidget* owner = parentWidget()) owner->hide();
  hideOwner_.start();
  if (state != nullptr) {
    // The main window's icon gives way to the dialog's, which has the same
    // identifier 1: one icon stands for the client at any time.
    if (TrayIcon* mainTray = state->MainTrayIcon()) mainTray->Delete();
    state->SetLockDialog(this);
  }
  AddTrayIcon(IDI_CLIENT);
  password_->setFocus();
}

void LockDialog::AddTrayIcon(int iconId) {
  tray_.Add(kTrayId, iconId, ProgramStrings().Text(IDS_TRAY_ONLINE_TIP),
            [this](unsigned mouseMessage) { OnTrayMouse(mouseMessage); });
}

void LockDialog::OnTrayMouse(unsigned mouseMessage) {
  if (mouseMessage == WM_LBUTTONDBLCLK || mouseMessage == WM_RBUTTONDBLCLK) BringToFront();
}

void LockDialog::BringToFront() {
  showNormal();
  raise();
  activateWindow();
}

void LockDialog::SetConnectionOnline(bool online) {
  // An unlocked dialog has given the tray back to the main window.
  if (ended_) return;
  tray_.Delete();
  AddTrayIcon(online ? IDI_CLIENT : IDI_OFFLINE);
}

void LockDialog::Unlock() {
  password_->setFocus();
  const std::string typed = ToGbk(password_->text().left(kMaxPasswordCharacters));
  std::uint8_t hash[kMd5DigestSize] = {};
  std::uint8_t hash2[kMd5DigestSize] = {};
  Md5(typed.data(), typed.size(), hash);
  Md5(hash, sizeof hash, hash2);

  ClientState* state = ClientState::Instance();
  const bool right =
      state != nullptr && std::memcmp(hash2, state->Session().PasswordHash2(), kMd5DigestSize) == 0;
  if (!right) {
    // No limit on attempts and no delay between them; the box stays for
    // the next try.
    password_->clear();
    ShowMessageBox(this, IDS_LOCK_WRONG_PASSWORD);
    password_->setFocus();
  } else {
    state->SetLocked(false);
    hideOwner_.stop();
    tray_.Delete();
    state->ReleaseHeldPopups();
    done(IDOK);
  }
  emit UnlockAttempted();
}

void LockDialog::reject() {
  // QDialog rejects on the close box too; only Esc (keyPressEvent) ends the
  // dialog, so nothing else that rejects can lift the lock's dialog.
}

void LockDialog::done(int result) {
  Leave();
  DialogBase::done(result);
}

void LockDialog::Leave() {
  // However it ends, the dialog's timer and tray icon end with it: the next
  // dialog that LockClient opens brings its own, and no second icon with
  // identifier 1 remains.
  ended_ = true;
  hideOwner_.stop();
  tray_.Delete();
  if (ClientState* state = ClientState::Instance(); state != nullptr && state->LockDialog() == this) {
    state->SetLockDialog(nullptr);
  }
}

void LockDialog::keyPressEvent(QKeyEvent* event) {
  if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
    switch (event->key()) {
      case Qt::Key_Escape:
        done(IDCANCEL);
        return;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        Unlock();
        return;
      default:
        break;
    }
  }
  DialogBase::keyPressEvent(event);
}

void LockDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

void LockDialog::changeEvent(QEvent* event) {
  DialogBase::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
  // Queued: minimising shows the window after changing its state, which
  // would undo a hide made here.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (ended_ || !isMinimized() || !isVisible()) return;
        hidingToTray_ = true;
        HideToTray(this);
        hidingToTray_ = false;
      },
      Qt::QueuedConnection);
}

void LockDialog::setVisible(bool visible) {
  // Hiding a dialog ends the modal loop that exec() runs; hidden to the tray
  // the dialog is only out of sight, and its exec() goes on.
  if (!visible && hidingToTray_) {
    QWidget::setVisible(false);
    return;
  }
  DialogBase::setVisible(visible);
}

void LockDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintPicture(painter, *this, background_);
}

}  // namespace yarro
