// SPDX-License-Identifier: MIT
// The main window's pages (the portal pane and the history page's place) and
// the about dialog, with stand-in browsers.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <cstdlib>
#include <string>

#include "account/help_window.h"
#include "client/about_dialog.h"
#include "client/content_pages.h"
#include "client/portal_pane.h"
#include "controls/skin_button.h"
#include "platform/ui/pictures.h"
#include "platform/ui/window_messages.h"
#include "protocol/gateway_session.h"
#include "resources/client/client_windows.h"
#include "tests/support/qt_wait.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/temp_dir.h"
#include "tests/support/udp_test_peer.h"
#include "tests/support/when_modal.h"

namespace yarro {
namespace {

using test::StandInBrowser;
using test::WaitUntil;

// Downcasts without a check, so it holds only for a browser created as a StandInBrowser; each test
// that calls it first sets up test::StandInBrowsers.
StandInBrowser* StandIn(BrowserControl* browser) { return static_cast<StandInBrowser*>(browser); }

// A session signed in as far as the pages care: an account (from a sign-in
// sent to a peer that never answers) and the session key on the channel.
class SignedInSession {
 public:
  // Members are built in declaration order, so dir_ exists before home_ takes its path, and peer_
  // has its address before its port goes into YARRO_GATEWAY; both variables are set before the
  // GatewaySession is made.
  SignedInSession() : home_(dir_.path()) {
    const std::string gateway = "127.0.0.1:" + std::to_string(peer_.Address().port);
    ::setenv("YARRO_GATEWAY", gateway.c_str(), 1);
    ::setenv("YARRO_PORTAL_URL", "http://portal.test", 1);
    session_ = std::make_unique<GatewaySession>();
    // Any nonzero result from StartSignIn counts as started; the first test asserts on this before
    // it builds pages.
    started_ = session_->StartSignIn(0, "cafe_01", "secret99", 8, nullptr) != 0;
    // Twelve of the sixteen bytes are given and the rest are zero; the expected start URL carries
    // qwertyui, which is the first eight of them.
    const std::uint8_t sessionKey[16] = {'q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', 'a', 's'};
    session_->Channel().SetKey(sessionKey);
  }
  // The session goes first, while YARRO_GATEWAY and YARRO_PORTAL_URL are still set.
  ~SignedInSession() {
    session_.reset();
    ::unsetenv("YARRO_PORTAL_URL");
    ::unsetenv("YARRO_GATEWAY");
  }

  bool started() const { return started_; }
  GatewaySession& session() { return *session_; }

 private:
  test::TempDir dir_;
  test::ScopedHome home_;
  test::UdpTestPeer peer_;
  std::unique_ptr<GatewaySession> session_;
  bool started_ = false;
};

// What the portal must navigate to: the host from YARRO_PORTAL_URL, with the key and account of
// SignedInSession in the query.
const QUrl kStartWithSession("http://portal.test/gateway/index.shtml?key=qwertyui&user=cafe_01");

TEST(ContentPagesTest, ThePortalComesFirstOnTheStartPageWithTheSessionAndModesSwitchPages) {
  test::StandInBrowsers browsers;
  SignedInSession signedIn;
  ASSERT_TRUE(signedIn.started());
  ContentPages pages(signedIn.session(), nullptr);
  pages.resize(700, 500);
  pages.show();
  PortalPane* portal = pages.Portal();
  QWidget* history = pages.HistoryPage();
  StandInBrowser* browser = StandIn(portal->Browser());
  ASSERT_NE(browser, nullptr);

  EXPECT_EQ(pages.Mode(), ContentPages::kPortal);
  EXPECT_TRUE(portal->isVisible());
  EXPECT_FALSE(history->isVisible());
  EXPECT_EQ(browser->navigated, std::vector<QUrl>{kStartWithSession});
  // Both pages fill the content, and the portal's browser fills the pane.
  for (QWidget* page : {static_cast<QWidget*>(portal), history}) {
    // A page's rectangle, in the pages' own coordinates, must equal pages.rect(); at 700 by 500
    // that is 0,0 with size 700x500.
    EXPECT_EQ(QRect(page->mapTo(&pages, QPoint(0, 0)), page->size()), pages.rect());
  }
  EXPECT_EQ(browser->geometry(), portal->rect());

  pages.SetMode(ContentPages::kHistory);
  EXPECT_EQ(pages.Mode(), ContentPages::kHistory);
  EXPECT_FALSE(portal->isVisible());
  EXPECT_TRUE(history->isVisible());
  // Switching to history leaves the browser alone, so there is still one navigation.
  EXPECT_EQ(browser->navigated.size(), 1u);

  pages.resize(420, 330);
  EXPECT_EQ(QRect(history->mapTo(&pages, QPoint(0, 0)), history->size()), pages.rect());

  pages.SetMode(ContentPages::kPortal);
  EXPECT_TRUE(portal->isVisible());
  EXPECT_FALSE(history->isVisible());
  // Each return to the portal navigates again to the same start URL, so it now appears twice.
  EXPECT_EQ(browser->navigated, (std::vector<QUrl>{kStartWithSession, kStartWithSession}));
  // The browser was hidden during the resize, and it takes the new 420 by 330 size when the portal
  // shows again.
  EXPECT_EQ(browser->geometry(), QRect(0, 0, 420, 330));

  pages.SetMode(7);  // no such page: the portal stays
  EXPECT_EQ(pages.Mode(), ContentPages::kPortal);
  EXPECT_TRUE(portal->isVisible());
}

TEST(PortalPaneTest, ANewWindowOpensBesideThePaneWithItsSize) {
  test::StandInBrowsers browsers;
  QWidget main;
  main.setGeometry(150, 120, 700, 500);
  auto* pane = new PortalPane(&main);
  pane->setGeometry(10, 30, 600, 420);
  main.show();

  // AskForNewWindow acts as the browser asking for a new window and returns the control the pane
  // gave back to serve it; its window() is the HelpWindow holding it.
  BrowserControl* served = StandIn(pane->Browser())->AskForNewWindow();
  ASSERT_NE(served, nullptr);
  QPointer<HelpWindow> opened = qobject_cast<HelpWindow*>(served->window());
  ASSERT_FALSE(opened.isNull());
  EXPECT_TRUE(opened->isVisible());
  const QPoint paneTopLeft = pane->mapToGlobal(QPoint(0, 0));
  // The pane sits at 10,30 inside main, so the new window's top-left is the pane's screen position
  // moved 20 right and 10 down, and it has the pane's 600 by 420 size.
  EXPECT_EQ(opened->geometry(), QRect(paneTopLeft + QPoint(20, 10), QSize(600, 420)));
  EXPECT_TRUE(StandIn(served)->navigated.empty());  // the page loads itself there

  opened->close();  // modeless: gone once closed
  // QPointer turns null once the window object is deleted, and the poll waits for that after close
  // returns.
  EXPECT_TRUE(WaitUntil([&] { return opened.isNull(); }));
}

TEST(PortalPaneTest, ItsBackgroundAroundTheBrowserIsTheDialogColour) {
  test::StandInBrowsers browsers;
  PortalPane pane;
  pane.resize(200, 100);
  pane.Browser()->hide();
  // With the browser hidden, the centre pixel at 100,50 shows the pane's own background.
  EXPECT_EQ(pane.grab().toImage().pixelColor(100, 50), QColor(231, 231, 214));
}

TEST(AboutDialogTest, ShowsPicture177WithASkinnedOkThatEndsIt) {
  const QImage picture = LoadPicture(IDB_ABOUT_BACKGROUND).toImage();
  ASSERT_FALSE(picture.isNull());
  QImage face;
  QString caption;
  bool fixedSize = false;
  bool skinned = false;
  QPointer<QDialog> shown;
  // The callback reads the box while it is up and clicks OK to end it; the checks run only after
  // ShowAboutDialog returns.
  test::WhenModal<QDialog> about([&](QDialog* box) {
    shown = box;
    caption = box->windowTitle();
    // Equal minimum and maximum sizes mean the box cannot be resized.
    fixedSize = box->minimumSize() == box->maximumSize();
    face = box->grab().toImage();
    auto* ok = ControlById<QAbstractButton>(box, IDOK);
    skinned = qobject_cast<SkinButton*>(ok) != nullptr;
    if (ok != nullptr) ok->click();
  });
  ShowAboutDialog(nullptr);

  ASSERT_TRUE(about.acted());
  EXPECT_TRUE(shown.isNull());  // ended and gone
  EXPECT_EQ(caption, "关于 Yarro网吧网关");
  EXPECT_TRUE(fixedSize);
  EXPECT_TRUE(skinned);
  // Drawn unscaled from the top-left: the picture's pixels where no control
  // stands (the text label and the button are lower down).
  for (const QPoint at : {QPoint(0, 0), QPoint(5, 5), QPoint(200, 60), QPoint(400, 150)}) {
    EXPECT_EQ(face.pixelColor(at), picture.pixelColor(at)) << at.x() << "," << at.y();
  }
}

}  // namespace
}  // namespace yarro
