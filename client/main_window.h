// SPDX-License-Identifier: MIT
#pragma once

#include <QEventLoop>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "client/keep_alive_timer.h"
#include "client/main_tray.h"
#include "platform/ui/anchor_layout.h"
#include "protocol/notification.h"

class QMenuBar;

namespace yarro {

class ClientState;
class ContentPages;
class SignInDialog;

// The client's one top-level window (template 102, caption "Yarro网吧网关")
// and the owner of the signed-in session on the operator's side. Made
// hidden; the sign-in dialog runs over it; once signed in it checks the
// version, then shows its menu bar and the content pages at a fixed
// 750 x 600, adds the tray icon and keeps the session alive (timer 100).
// Closing, Esc and minimising only hide it (to the tray where the desktop
// has a tray host, else minimised); the tray icon brings it back.
//
// It is run like the process's modal dialog (Run); every other end of the
// process goes through the exit hook (TerminateClient, ExitClient).
class MainWindow : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSignedInWidth = 750;
  static constexpr int kSignedInHeight = 600;

  explicit MainWindow(ClientState& state, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Initialise, RunSignIn, and when signed in OnSignedIn and the window's
  // own loop until End. Returns IDCANCEL when the sign-in was abandoned.
  int Run();
  void End(int result);

  // The steps of Run, for those that drive the window step by step.
  void Initialise();
  int RunSignIn();   // the sign-in dialog's result
  void OnSignedIn(); // WM_SIGNED_IN: the version check, once per process

  // WM_ACTIVATE_INSTANCE from a second start: brings the lock dialog (when
  // locked), the sign-in dialog (while signing in) or this window to the
  // front; returns `wParam`.
  unsigned ActivateInstance(unsigned wParam);

  // WM_GATEWAY_NOTIFY: outcomes of the window's requests and the forced
  // sign-out push.
  void OnGatewayNotify(NotifyCode code, const PendingRequest& record);
  // WM_TRAY_NOTIFY: a mouse message on the tray icon.
  void OnTrayNotify(unsigned mouseMessage);
  // A command of menu 137 or of the tray menu 161.
  void OnCommand(int commandId);
  // Timer 100.
  void OnKeepAliveTimer();

  // EnterSignedIn, ShowMainWindow, ExitClient (tray form or menu form),
  // OpenHelp, SetTrayOnline.
  void EnterSignedIn();
  void ShowMainWindow();
  void ExitClient(bool trayForm);
  void OpenHelp();
  void SetTrayOnline(bool online);
  // Command 32775: the lock dialog, again and again until it unlocks.
  void LockClient();
  // The portal start page without the session parameters, reloaded.
  void ReloadPortal();

  bool HasEnteredSignedIn() const { return enteredSignedIn_; }
  ContentPages* Pages() const { return pages_; }
  QMenuBar* MenuBar() const { return menuBar_; }
  MainTray& Tray() { return tray_; }
  const KeepAliveTimer& KeepAlive() const { return keepAlive_; }
  WindowHandle Handle() const { return handle_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OnReply(const PendingRequest& record);
  void OnVersionReply(const PendingRequest& record);
  void OnForcedSignOut(const PendingRequest& record);
  void SendKeepAlive();
  void MakePages();

  ClientState& state_;
  WindowHandle handle_ = 0;
  QMenuBar* menuBar_ = nullptr;
  QWidget* clientArea_ = nullptr;  // below the menu bar: where the pages are laid out
  ContentPages* pages_ = nullptr;
  AnchorLayout layout_;
  MainTray tray_;
  KeepAliveTimer keepAlive_;
  std::unique_ptr<SignInDialog> signIn_;
  QEventLoop loop_;
  bool initialised_ = false;
  bool enteredSignedIn_ = false;
};

}  // namespace yarro
