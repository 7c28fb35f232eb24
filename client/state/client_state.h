// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "client/message_log.h"
#include "platform/instance_lock.h"
#include "platform/ui/qt_notification_sink.h"
#include "platform/ui/tray_icon.h"
#include "protocol/gateway_session.h"

namespace yarro {

// What the command line's "-relogin ACCOUNT HASH" asked for: a restarted
// client signs in by itself with the account and its PasswordHash.
struct ReloginRequest {
  static constexpr std::size_t kAccountSize = 17;  // 16 characters and a terminator
  static constexpr std::size_t kHashSize = 16;
  bool requested = false;
  char account[kAccountSize] = {};
  std::uint8_t hash[kHashSize] = {};
};

// What the lock dialog takes while the client is locked: the connection
// state that the tray icon would otherwise show (the dialog carries the
// tray icon then).
class ConnectionStateReceiver {
 public:
  virtual ~ConnectionStateReceiver() = default;
  virtual void SetConnectionOnline(bool online) = 0;
};

// The client's process-wide state: one per process, made before the main
// window and gone after it. Every window of the client reaches it through
// ClientState::Instance(); so do the lock dialog and the restart, for the
// main window, its tray icon and the lock dialog (never by title, since
// message boxes and help windows carry the same captions).
//
// The notification sink is made before the session and closed first when
// the state goes, on every path: a dispatcher waiting to deliver is
// released, so the session can stop it.
class ClientState {
 public:
  static constexpr int kSignedOut = 2;  // any other state is signed in

  ClientState();
  ~ClientState();
  ClientState(const ClientState&) = delete;
  ClientState& operator=(const ClientState&) = delete;

  // The live state of the process, or nullptr.
  static ClientState* Instance();

  int SignInState() const { return state_; }
  void SetSignInState(int state) { state_ = state; }
  bool SignedIn() const { return state_ != kSignedOut; }

  bool Locked() const { return locked_; }
  void SetLocked(bool locked) { locked_ = locked; }

  // The version check is sent once per process, after the first sign-in.
  bool VersionCheckSent() const { return versionCheckSent_; }
  void SetVersionCheckSent() { versionCheckSent_ = true; }

  const ReloginRequest& Relogin() const { return relogin_; }
  void SetRelogin(const ReloginRequest& relogin) { relogin_ = relogin; }

  GatewaySession& Session() { return session_; }
  QtNotificationSink& Sink() { return sink_; }
  // The single-instance lock, held from start-up until the process ends or
  // hands over to a process that replaces it.
  InstanceLock& SingleInstance() { return singleInstance_; }

  QWidget* MainWindow() const { return mainWindow_.data(); }
  void SetMainWindow(QWidget* window) { mainWindow_ = window; }
  // The main window's tray icon (identifier 1), for those that must remove
  // it on the main window's behalf (lock, restart, exits).
  TrayIcon* MainTrayIcon() const { return mainTray_.data(); }
  void SetMainTrayIcon(TrayIcon* tray) { mainTray_ = tray; }
  QWidget* LockDialog() const { return lockDialog_.data(); }
  void SetLockDialog(QWidget* dialog) { lockDialog_ = dialog; }
  QWidget* HelpWindow() const { return helpWindow_.data(); }
  void SetHelpWindow(QWidget* window) { helpWindow_ = window; }

  // The history file, opened when the main window enters the signed-in
  // state and closed on every way out that hands over to another process.
  MessageLog& Log() { return log_; }

  // The pulse that releases the system-message popups held while the client
  // was locked (the lock dialog gives it when it unlocks). The history page
  // sets what it does for its life; without a page it does nothing.
  void SetHeldPopupsRelease(std::function<void()> release) { releaseHeldPopups_ = std::move(release); }
  void ReleaseHeldPopups() {
    if (releaseHeldPopups_) releaseHeldPopups_();
  }

 private:
  QtNotificationSink sink_;  // declared before the session: made first, gone last
  GatewaySession session_;
  InstanceLock singleInstance_;
  MessageLog log_;
  int state_ = kSignedOut;
  bool locked_ = false;
  bool versionCheckSent_ = false;
  ReloginRequest relogin_;
  std::function<void()> releaseHeldPopups_;
  QPointer<QWidget> mainWindow_;
  QPointer<TrayIcon> mainTray_;
  QPointer<QWidget> lockDialog_;
  QPointer<QWidget> helpWindow_;
};

}  // namespace yarro
