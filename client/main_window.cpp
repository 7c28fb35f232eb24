// SPDX-License-Identifier: MIT
#include "client/main_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "account/change_password_dialog.h"
#include "account/help_window.h"
#include "account/lock_dialog.h"
#include "account/options_dialog.h"
#include "account/restart_hand_off.h"
#include "account/session_url.h"
#include "account/sign_in_dialog.h"
#include "client/about_dialog.h"
#include "client/content_pages.h"
#include "client/portal_pane.h"
#include "client/state/client_state.h"
#include "client/state/terminate_client.h"
#include "client/update_hand_off.h"
#include "platform/ui/about_entry.h"
#include "platform/ui/exit_hook.h"
#include "platform/ui/message_box.h"
#include "platform/ui/pictures.h"
#include "platform/ui/window_messages.h"
#include "platform/ui/window_table.h"
#include "protocol/commands.h"
#include "protocol/gateway_session.h"
#include "protocol/reply_readers.h"
#include "resources/client/client_strings.h"
#include "resources/client/client_windows.h"

namespace yarro {
namespace {

// The portal's start page without the session parameters: what the pane
// shows again when the window comes back from the tray.
constexpr const char* kPortalStartPage = "/gateway/index.shtml";

// Caption, system menu and minimise box: no sizing border, no maximise box.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

}  // namespace

MainWindow::MainWindow(ClientState& state, QWidget* parent)
    : QWidget(parent, kWindowFlags),
      state_(state),
      tray_(state, [this](unsigned mouse) { OnTrayNotify(mouse); }),
      keepAlive_([this] { OnKeepAliveTimer(); }, this) {
  const DialogTemplate& table = MainWindowTemplate();
  setWindowTitle(QString::fromUtf8(table.caption));
  resize(DialogUnitsToPixels(table.size));
  setAttribute(Qt::WA_OpaquePaintEvent);  // nothing is erased: the pages cover the window

  auto* frame = new QVBoxLayout(this);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  menuBar_ = new QMenuBar(this);
  menuBar_->hide();  // attached after sign-in
  frame->setMenuBar(menuBar_);
  clientArea_ = new QWidget(this);
  frame->addWidget(clientArea_);
  layout_.SetParent(clientArea_);
  clientArea_->installEventFilter(this);  // the pages follow every resize of the area

  handle_ = WindowTable::Instance().Add(this, [this](NotifyCode code, const PendingRequest& record) {
    OnGatewayNotify(code, record);
  });
}

MainWindow::~MainWindow() {
  // The pages (and their browsers) go first, then the tray icon.
  delete pages_;
  pages_ = nullptr;
  tray_.Remove();
}

void MainWindow::Initialise() {
  if (initialised_) return;
  initialised_ = true;
  AddAboutEntry(this, ClientStrings().Text(IDS_ABOUT_ENTRY), [this] { ShowAboutDialog(this); });
  setWindowIcon(LoadIconResource(IDI_CLIENT));
  state_.SetMainWindow(this);
}

int MainWindow::RunSignIn() {
  if (state_.SignedIn()) return IDOK;
  signIn_ = std::make_unique<SignInDialog>(this);
  const int result = signIn_->exec();
  signIn_.reset();
  return result;
}

int MainWindow::Run() {
  Initialise();
  if (RunSignIn() != IDOK) return IDCANCEL;
  OnSignedIn();
  return loop_.exec();
}

void MainWindow::End(int result) { loop_.exit(result); }

void MainWindow::OnSignedIn() {
  if (state_.VersionCheckSent()) return;
  state_.SetVersionCheckSent();
  if (state_.Session().SendCommand(handle_, CMD_VERSION_CHECK) == 0) {
    // Nothing went out, so no answer will come: go on as without an update
    // rather than stay hidden for good.
    EnterSignedIn();
    SetTrayOnline(false);
    return;
  }
  // The pages are made (hidden, with the window) while the check is out, so
  // that the portal page loads meanwhile instead of after the answer.
  MakePages();
}

void MainWindow::MakePages() {
  if (pages_ != nullptr) return;
  // The history page lists the file's messages and stores those that come,
  // so the file opens before the pages are made.
  if (!state_.Log().IsOpen()) state_.Log().Open(MessageLog::DefaultPath(), state_.Session().Account());
  pages_ = new ContentPages(state_.Session(), clientArea_);
}

unsigned MainWindow::ActivateInstance(unsigned wParam) {
  QWidget* front = nullptr;
  if (state_.Locked()) front = state_.LockDialog();
  else if (signIn_ && signIn_->isVisible()) front = signIn_.get();
  if (front != nullptr) {
    front->showNormal();
    front->raise();
    front->activateWindow();
  } else if (enteredSignedIn_) {
    ShowMainWindow();
  }
  return wParam;
}

void MainWindow::OnGatewayNotify(NotifyCode code, const PendingRequest& record) {
  if (record.type == CMD_SIGN_OUT) {
    TerminateClient();
    return;
  }
  if (code == NOTIFY_CLOSED || code == NOTIFY_TIMEOUT) {
    if (record.type == CMD_VERSION_CHECK && !enteredSignedIn_) {
      // The check failed: the session itself is up, so the operator gets
      // the signed-in window (offline look) instead of a client hidden for
      // good with no keep-alive and no menu.
      EnterSignedIn();
    }
    SetTrayOnline(false);
    return;
  }
  if (code == NOTIFY_REPLY) OnReply(record);
}

void MainWindow::OnReply(const PendingRequest& record) {
  PacketChannel* channel = record.channel;
  switch (record.type) {
    case CMD_KEEP_ALIVE:
      SetTrayOnline(true);
      if (channel != nullptr && channel->DecryptReceived()) {
        keepAlive_.TakeReply(channel->PlainBody(), channel->PlainLength());
      }
      break;
    case CMD_VERSION_CHECK:
      OnVersionReply(record);
      break;
    case CMD_FORCED_SIGN_OUT:
      OnForcedSignOut(record);
      break;
    default:
      break;
  }
}

void MainWindow::OnVersionReply(const PendingRequest& record) {
  setEnabled(false);
  hide();
  PacketChannel* channel = record.channel;
  std::optional<VersionNotice> notice;
  if (channel != nullptr && channel->DecryptReceived()) {
    notice = ReadVersionNotice(channel->PlainBody(), channel->PlainLength());
  }
  if (notice && notice->updateAvailable && !enteredSignedIn_) {
    // The updater takes over: no keep-alive goes out meanwhile (timer 100).
    keepAlive_.Stop();
    if (notice->mandatory) ForceUpdate(state_, *this, notice->argument);
    else OfferOptionalUpdate(state_, *this, notice->argument);
    return;
  }
  // A reply that is empty or does not decipher is taken as "no update" too.
  if (!enteredSignedIn_) EnterSignedIn();
}

void MainWindow::OnForcedSignOut(const PendingRequest& record) {
  PacketChannel* channel = record.channel;
  if (channel == nullptr || !channel->DecryptReceived() ||
      !IsForcedSignOut(channel->PlainBody(), channel->PlainLength())) {
    return;
  }
  state_.SetSignInState(ClientState::kSignedOut);
  setEnabled(false);
  hide();
  if (state_.Session().SendCommand(handle_, CMD_FORCED_SIGN_OUT) == 0) SetTrayOnline(false);
  ShowMessageBox(this, IDS_FORCED_SIGN_OUT);
  TerminateClient();
}

void MainWindow::OnKeepAliveTimer() {
  if (state_.SignedIn()) SendKeepAlive();
}

void MainWindow::SendKeepAlive() {
  if (state_.Session().SendCommand(handle_, CMD_KEEP_ALIVE) == 0) SetTrayOnline(false);
}

void MainWindow::EnterSignedIn() {
  enteredSignedIn_ = true;
  if (!state_.Log().IsOpen()) state_.Log().Open(MessageLog::DefaultPath(), state_.Session().Account());
  state_.Session().RegisterPushWindow(CMD_FORCED_SIGN_OUT, handle_);
  keepAlive_.Start();
  SendKeepAlive();

  BuildMenuBar(menuBar_, MainMenuTemplate(), [this](int id) { OnCommand(id); });
  menuBar_->show();

  // A fixed 750 x 600, centred: the window has no sizing border.
  setFixedSize(kSignedInWidth, kSignedInHeight);
  move(0, 0);
  if (const QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(kSignedInWidth / 2, kSignedInHeight / 2));
  }

  MakePages();
  setEnabled(true);
  show();
  layout_.Anchor(pages_, 0, {clientArea_, EDGE_TOP, 0}, {clientArea_, EDGE_LEFT, 0},
                 {clientArea_, EDGE_BOTTOM, 0}, {clientArea_, EDGE_RIGHT, 0});
  layout_.Apply();
  pages_->show();
  tray_.AddOnline();
}

void MainWindow::ShowMainWindow() {
  show();
  showNormal();
  raise();
  activateWindow();
  ReloadPortal();
}

void MainWindow::ReloadPortal() {
  if (pages_ != nullptr && pages_->Portal() != nullptr) {
    pages_->Portal()->Navigate(AddressToUrl(PortalAddress(kPortalStartPage)));
    pages_->Portal()->Refresh();
  }
}

void MainWindow::LockClient() {
  state_.SetLocked(true);
  // Esc ends the lock dialog without unlocking: a new one comes up at once.
  // (The loop also stops should the client be signed out meanwhile: a
  // forced sign-out ends the process.)
  while (state_.Locked() && state_.SignedIn()) {
    LockDialog lock(this);
    connect(&lock, &LockDialog::UnlockAttempted, this, &MainWindow::ReloadPortal);
    lock.exec();
  }
  tray_.AddOnline();
  show();
}

void MainWindow::ExitClient(bool trayForm) {
  const int answer = ShowMessageBox(this, IDS_CONFIRM_EXIT, IDS_CONFIRM_EXIT_CAPTION, MessageBoxButtons::OkCancel);
  if (answer != IDOK) return;
  if (trayForm) tray_.Remove();
  hide();
  if (state_.Session().SendCommand(handle_, CMD_SIGN_OUT) == 0) SetTrayOnline(false);
  tray_.Remove();
  // The sign-out datagram is out; its answer is not awaited.
  EndProcess(0);
}

void MainWindow::OpenHelp() {
  if (QWidget* help = state_.HelpWindow()) {
    help->showNormal();
    help->raise();
    help->activateWindow();
    return;
  }
  auto* help = new HelpWindow(AddressToUrl(PortalAddress(ClientStrings().Text(IDS_PORTAL_HELP).toStdString())),
                              HelpWindow::Kind::kModeless, this);
  help->PlaceAt(geometry().translated(HelpWindow::kOffsetX, HelpWindow::kOffsetY));
  help->show();
  state_.SetHelpWindow(help);
}

void MainWindow::SetTrayOnline(bool online) { tray_.SetOnline(online); }

void MainWindow::OnTrayNotify(unsigned mouseMessage) {
  switch (mouseMessage) {
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
      ShowMainWindow();
      break;
    case WM_RBUTTONDOWN:
      MainTray::ShowMenu(this, [this](int id) { OnCommand(id); });
      break;
    default:
      break;
  }
}

void MainWindow::OnCommand(int commandId) {
  switch (commandId) {
    case ID_EXIT_CLIENT: ExitClient(false); break;
    case ID_TRAY_EXIT: ExitClient(true); break;
    case ID_TRAY_SHOW: ShowMainWindow(); break;
    case ID_SHOW_PORTAL:
      if (pages_ != nullptr) pages_->SetMode(ContentPages::kPortal);
      break;
    case ID_SHOW_HISTORY:
      if (pages_ != nullptr) pages_->SetMode(ContentPages::kHistory);
      break;
    case ID_LOCK_CLIENT: LockClient(); break;
    case ID_RECONNECT: RestartForSignIn(); break;
    case ID_OPTIONS: {
      OptionsDialog options(this);
      options.exec();
      break;
    }
    case ID_CHANGE_PASSWORD:
      if (!state_.Locked()) {
        ChangePasswordDialog change(this);
        change.exec();
      }
      break;
    case ID_ONLINE_HELP: OpenHelp(); break;
    case ID_ABOUT: ShowAboutDialog(this); break;
    default: break;
  }
}

void MainWindow::closeEvent(QCloseEvent* event) {
  event->ignore();
  if (enteredSignedIn_) tray_.AddOnline();
  HideToTray(this);
}

void MainWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange || !isMinimized()) return;
  // Minimising hides the window where the tray icon can bring it back.
  if (TrayIcon::HostAvailable()) QTimer::singleShot(0, this, [this] { hide(); });
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      event->accept();  // swallowed
      return;
    case Qt::Key_Escape:
      event->accept();
      QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
      return;
    default:
      QWidget::keyPressEvent(event);
  }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == clientArea_ && event->type() == QEvent::Resize) {
    layout_.Apply();
    update();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace yarro
