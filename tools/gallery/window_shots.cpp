// SPDX-License-Identifier: MIT
#include "tools/gallery/window_shots.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QMenuBar>
#include <QTimer>
#include <QUrlQuery>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <string>

#include "account/change_password_dialog.h"
#include "account/lock_dialog.h"
#include "account/options_dialog.h"
#include "account/sign_in_dialog.h"
#include "account/stored_sign_in.h"
#include "client/about_dialog.h"
#include "client/main_window.h"
#include "client/portal_pane.h"
#include "client/state/client_state.h"
#include "platform/client_directory.h"
#include "platform/registry.h"
#include "platform/ui/menu_template.h"
#include "resources/client/client_windows.h"

namespace yarro {
namespace {

// A page from loopback or disk loads in well under a second; one that has
// not loaded after this long is shot as it is rather than holding the
// gallery up.
constexpr int kPageLoadLimitMs = 20000;
// After a page has loaded, the engine still has to composite its first
// frame into the view; the widget grab only sees it then.
constexpr int kFirstFrameMs = 500;

constexpr const char* kGalleryAccount = "demo_cafe";

// The settings a client leaves after a sign-in with "记住密码": the
// account listed and last used, and a remembered password of 8 bytes (its
// hash does not matter for a picture and stays zero). No automatic
// sign-in, so the dialog stays up.
void SeedRememberedAccount() {
  std::optional<RegistryKey> key = RegistryKey::Create(kHistoryKeyPath);
  if (!key) return;
  key->SetString("count", "1");
  key->SetString("1", kGalleryAccount);
  key->SetString("LastAccout", kGalleryAccount);
  key->SetString("LastPwdLength", "8");
  key->SetString("AutoLogin", "0");
}

// Runs the event loop until every web view inside `window` has finished
// loading its page (or the bound has passed), then for the first frame.
// The views must have started loading after the last return to the loop,
// so no load has finished unseen.
void WaitForPages(QWidget& window) {
  const QList<QWebEngineView*> views = window.findChildren<QWebEngineView*>();
  QEventLoop loop;
  qsizetype finished = 0;
  for (QWebEngineView* view : views) {
    QObject::connect(view, &QWebEngineView::loadFinished, &loop, [&finished, &loop, &views] {
      if (++finished >= views.size()) loop.quit();
    });
  }
  if (!views.isEmpty()) {
    QTimer::singleShot(kPageLoadLimitMs, &loop, &QEventLoop::quit);
    loop.exec();
  }
  QTimer::singleShot(kFirstFrameMs, &loop, &QEventLoop::quit);
  loop.exec();
}

QImage Shoot(QWidget& window) {
  window.show();
  WaitForPages(window);
  return window.grab().toImage();
}

GalleryShot SignInShot() {
  SeedRememberedAccount();
  SignInDialog dialog;
  return {QStringLiteral("sign_in.png"), Shoot(dialog)};
}

// The main window once signed in, built from its parts: a MainWindow only
// takes that form after a sign-in and a version check with a server. The
// same title, fixed size, menu bar and portal pane, on the portal's start
// page from disk with the session parameters a sign-in would give it.
GalleryShot MainWindowShot() {
  QWidget window;
  window.setWindowTitle(QString::fromUtf8(MainWindowTemplate().caption));
  window.setFixedSize(MainWindow::kSignedInWidth, MainWindow::kSignedInHeight);
  auto* frame = new QVBoxLayout(&window);
  frame->setContentsMargins(0, 0, 0, 0);
  frame->setSpacing(0);
  auto* menuBar = new QMenuBar(&window);
  BuildMenuBar(menuBar, MainMenuTemplate(), [](int) {});
  frame->setMenuBar(menuBar);
  auto* portal = new PortalPane(&window);
  frame->addWidget(portal);

  QUrl page = QUrl::fromLocalFile(QString::fromStdString(ClientDirectory() + "/" + kGalleryPortalPage));
  QUrlQuery session;
  session.addQueryItem(QStringLiteral("key"), QStringLiteral("5kQ2vX9a"));
  session.addQueryItem(QStringLiteral("user"), QString::fromLatin1(kGalleryAccount));
  page.setQuery(session);
  portal->Navigate(page);
  return {QStringLiteral("main_window.png"), Shoot(window)};
}

// The about dialog runs modally; it is shot and closed from inside its own
// loop, as soon as it is up.
GalleryShot AboutShot() {
  GalleryShot shot{QStringLiteral("about.png"), QImage()};
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, poll, [&shot, poll] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QDialog*>(top);
      if (dialog == nullptr || !dialog->isVisible()) continue;
      shot.image = dialog->grab().toImage();
      poll->stop();
      dialog->done(QDialog::Accepted);
      return;
    }
  });
  poll->start();
  ShowAboutDialog(nullptr);
  delete poll;
  return shot;
}

// The settings dialogs, drawn as they open (the lock dialog shows the
// account of the state's session, which has none here: a gallery signs in
// nowhere). Shown for the grab, then closed without running their loops.
template <class Dialog>
GalleryShot DialogShot(const char* name) {
  ClientState state;
  Dialog dialog(nullptr);
  dialog.show();
  QCoreApplication::processEvents();
  GalleryShot shot{QString::fromLatin1(name), dialog.grab().toImage()};
  dialog.hide();
  return shot;
}

}  // namespace

std::vector<GalleryShot> WindowShots() {
  return {SignInShot(),
          MainWindowShot(),
          AboutShot(),
          DialogShot<LockDialog>("lock.png"),
          DialogShot<OptionsDialog>("options.png"),
          DialogShot<ChangePasswordDialog>("change_password.png")};
}

}  // namespace yarro
