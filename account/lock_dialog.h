// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>
#include <QTimer>

#include "client/state/client_state.h"
#include "platform/ui/dialog_base.h"
#include "platform/ui/tray_icon.h"

namespace yarro {

class SkinButton;
class SkinEdit;

// The lock dialog (template 142, "程序已锁定"): it stands in for the main
// window while the client is locked, carries the tray icon, and ends only
// when the account's current password is typed. The main window runs it
// modally until it unlocks:
//
//   state.SetLocked(true);
//   for (;;) {
//     LockDialog lock(this);  // hides this window, takes over the tray icon
//     connect(&lock, &LockDialog::UnlockAttempted, this, ...reload the portal pane...);
//     if (lock.exec() == IDOK) break;  // Esc gave IDCANCEL: the lock holds
//   }
//   ...add the main tray icon again, show this window
//
// While it lives it is ClientState's lock dialog, so the main window's
// SetTrayOnline reaches SetConnectionOnline and a second start can bring it
// to the front (BringToFront).
class LockDialog : public DialogBase, public ConnectionStateReceiver {
  Q_OBJECT
 public:
  static constexpr unsigned kTrayId = 1;
  // Timer 1 hides the main window again this often, so nothing can bring it
  // up while locked.
  static constexpr int kHideOwnerPeriodMs = 1000;
  // The password is read from a 20-character buffer with its terminator;
  // the account's passwords have at most 16 bytes, so every one fits.
  static constexpr int kMaxPasswordCharacters = 19;

  // `owner` is the (hidden) main window.
  explicit LockDialog(QWidget* owner);
  ~LockDialog() override;

  // Button 1013 and Enter.
  void Unlock();
  // The tray icon's double click and a second start of the client: shown,
  // restored, on top and active.
  void BringToFront();
  // The dialog's tray icon: 159 online, 166 offline; the tip stays.
  void SetConnectionOnline(bool online) override;

  const TrayIcon& Tray() const { return tray_; }
  TrayIcon& Tray() { return tray_; }
  const QTimer& HideOwnerTimer() const { return hideOwner_; }

  // Only Esc ends the dialog (with IDCANCEL); the close box does not.
  void reject() override;
  void done(int result) override;

 signals:
  // After every unlock attempt, right or wrong: the main window sends its
  // portal pane back to the start page.
  void UnlockAttempted();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void setVisible(bool visible) override;

 private:
  void Open();
  void AddTrayIcon(int iconId);
  void OnTrayMouse(unsigned mouseMessage);
  void Leave();

  SkinEdit* account_ = nullptr;
  SkinEdit* password_ = nullptr;
  SkinButton* unlockButton_ = nullptr;
  TrayIcon tray_;
  QTimer hideOwner_;
  QPixmap background_;
  bool hidingToTray_ = false;
  bool ended_ = false;
};

}  // namespace yarro
