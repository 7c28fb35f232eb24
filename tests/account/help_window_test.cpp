// SPDX-License-Identifier: MIT
#include "account/help_window.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "platform/ui/window_messages.h"
#include "tests/support/qt_wait.h"
#include "tests/support/stand_in_browser.h"

namespace yarro {
namespace {

using test::StandInBrowser;
using test::WaitUntil;

// The page address a HelpWindow is given here; tests compare it with the addresses the browser
// records in `navigated`.
const QUrl kHelpPage("http://portal.test/gateway/help.shtml");

// static_cast does no check. It relies on the fixture's StandInBrowsers making every browser
// created during the test a StandInBrowser.
StandInBrowser* StandIn(const HelpWindow& window) { return static_cast<StandInBrowser*>(window.Browser()); }

// Turns the event loop long enough for a queued close to have happened.
void Settle() {
  // processEvents only runs what is already queued. Several passes let a chain of posted events,
  // such as a queued close followed by a deferred delete, complete.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class HelpWindowTest : public ::testing::Test {
 protected:
  // Held for the whole test, so each HelpWindow created in the test gets a StandInBrowser that
  // StandIn() can cast to.
  test::StandInBrowsers browsers_;
};

TEST_F(HelpWindowTest, OpensCentredAt800x600WithItsIconAndShowsItsPage) {
  QPointer<HelpWindow> window = new HelpWindow(kHelpPage, HelpWindow::Kind::kModeless);
  // Moved to (300, 200) first, so a centred result proves centring actually moved the window.
  window->move(300, 200);  // centring must take it from here
  window->show();

  EXPECT_EQ(window->size(), QSize(800, 600));
  const QRect screen = window->screen()->availableGeometry();
  // Compares the frame, which includes decorations, with the centre of the screen's available
  // area, not the whole screen.
  EXPECT_EQ(window->frameGeometry().center(), screen.center());
  EXPECT_EQ(window->windowTitle(), "Yarro网吧网关");
  EXPECT_FALSE(window->windowIcon().isNull());
  EXPECT_EQ(window->minimumSize(), QSize(300, 200));
  ASSERT_NE(StandIn(*window), nullptr);
  EXPECT_EQ(StandIn(*window)->navigated, std::vector<QUrl>{kHelpPage});
  // The browser fills the window's whole client rect and follows it on resize.
  EXPECT_EQ(window->Browser()->geometry(), window->rect());

  // Resizable, down to its minimum; the browser follows.
  window->resize(500, 300);
  EXPECT_EQ(window->Browser()->geometry(), QRect(0, 0, 500, 300));
  // 100x50 is below the 300x200 minimum, so Qt clamps the window to 300x200.
  window->resize(100, 50);
  EXPECT_EQ(window->size(), QSize(300, 200));
  window->close();
  // A modeless window deletes itself once closed, which nulls the QPointer.
  EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }));
}

TEST_F(HelpWindowTest, TakesTheOpenersPlacementInsteadOfCentring) {
  // PlaceAt before show sets the exact geometry and skips centring.
  HelpWindow placed(QUrl(), HelpWindow::Kind::kModal);
  placed.PlaceAt(QRect(40, 30, 640, 480));
  placed.show();
  EXPECT_EQ(placed.geometry(), QRect(40, 30, 640, 480));
  EXPECT_TRUE(StandIn(placed)->navigated.empty());  // no address: nothing to show

  // OpenBeside offsets the given rect by (20, 10): (100, 50) becomes (120, 60), and the size stays
  // 500x400.
  QPointer<HelpWindow> beside = HelpWindow::OpenBeside(QRect(100, 50, 500, 400), kHelpPage, &placed);
  EXPECT_TRUE(beside->isVisible());
  EXPECT_EQ(beside->geometry(), QRect(120, 60, 500, 400));
  EXPECT_EQ(StandIn(*beside)->navigated, std::vector<QUrl>{kHelpPage});
  beside->close();
  EXPECT_TRUE(WaitUntil([&] { return beside.isNull(); }));
}

// One row gives an address to visit and whether visiting it should close the window.
struct CloseRuleCase {
  const char* name;
  const char* address;
  bool closes;
};

// Lets gtest name a failing row by its `name` instead of dumping its bytes.
void PrintTo(const CloseRuleCase& row, std::ostream* out) { *out << row.name; }

class HelpWindowCloseRule : public HelpWindowTest, public ::testing::WithParamInterface<CloseRuleCase> {};

TEST_P(HelpWindowCloseRule, NavigationsToTheCloseAddressesCloseTheWindowAndStayPut) {
  const CloseRuleCase& row = GetParam();
  QPointer<HelpWindow> window = new HelpWindow(kHelpPage, HelpWindow::Kind::kModeless);
  window->show();
  StandInBrowser* browser = StandIn(*window);

  // Visit returns whether the navigation went ahead. A close address is cancelled, giving false;
  // any other address proceeds, giving true.
  EXPECT_EQ(browser->Visit(QUrl(QString::fromUtf8(row.address))), !row.closes);
  if (row.closes) {
    EXPECT_EQ(browser->Url(), kHelpPage);  // the page stays where it was
    EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }));
  } else {
    // For the non-closing rows, lets any wrongly queued close run before checking that the window
    // is still there.
    Settle();
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    window->close();
  }
}

// The page match ignores case and the query string. The host match ignores case and path.
// "closewindow.html" is not the .shtml page, and index.shtml is an ordinary page.
INSTANTIATE_TEST_SUITE_P(
    Rows, HelpWindowCloseRule,
    ::testing::Values(CloseRuleCase{"PageLowerCase", "http://portal.test/gateway/closewindow.shtml", true},
                      CloseRuleCase{"PageAnyCase", "http://portal.test/Gateway/CloseWindow.SHTML?from=help", true},
                      CloseRuleCase{"HostLowerCase", "http://closewindow/", true},
                      CloseRuleCase{"HostAnyCase", "HTTP://CloseWindow/now", true},
                      CloseRuleCase{"OtherPage", "http://portal.test/gateway/index.shtml", false},
                      CloseRuleCase{"SimilarName", "http://portal.test/closewindow.html", false}),
    [](const auto& row) { return std::string(row.param.name); });

// The window closes during construction or show, before exec() starts its loop. exec() must still
// return IDCANCEL instead of waiting forever.
TEST_F(HelpWindowTest, OpenedOnACloseAddressAModalWindowEndsItsDialog) {
  HelpWindow window(QUrl("http://portal.test/closewindow.shtml"), HelpWindow::Kind::kModal);
  // Closed while it opens, before exec() turns its loop, it would wait
  // forever: the test's time limit catches that.
  EXPECT_EQ(window.exec(), IDCANCEL);
}

TEST_F(HelpWindowTest, ANewWindowOpensBesideWithTheSameSizeAndServesThePage) {
  QPointer<HelpWindow> first = new HelpWindow(kHelpPage, HelpWindow::Kind::kModeless);
  first->PlaceAt(QRect(100, 80, 640, 480));
  first->show();

  // Simulates a page asking for a new window. The result is the browser that will host that page.
  BrowserControl* served = StandIn(*first)->AskForNewWindow();
  ASSERT_NE(served, nullptr);
  QPointer<HelpWindow> second = qobject_cast<HelpWindow*>(served->window());
  ASSERT_FALSE(second.isNull());
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->isVisible());
  // The first window is at (100, 80); the new one is at 100+20 and 80+10 with the same 640x480
  // size.
  EXPECT_EQ(second->geometry(), QRect(120, 90, 640, 480));
  EXPECT_TRUE(static_cast<StandInBrowser*>(served)->navigated.empty());  // the page loads itself there

  // It outlives the window that opened it, and deletes itself when closed.
  first->close();
  // The first window is deleted while the second survives, so the new window is not its child.
  EXPECT_TRUE(WaitUntil([&] { return first.isNull(); }));
  ASSERT_FALSE(second.isNull());
  EXPECT_TRUE(second->isVisible());
  second->close();
  EXPECT_TRUE(WaitUntil([&] { return second.isNull(); }));
}

TEST_F(HelpWindowTest, TheCaptionFollowsThePageTitle) {
  HelpWindow window(kHelpPage, HelpWindow::Kind::kModal);
  window.show();
  // Each title change from the page is copied straight into the window caption.
  StandIn(window)->SetTitle("在线帮助");
  EXPECT_EQ(window.windowTitle(), "在线帮助");
  StandIn(window)->SetTitle("注册网吧帐号");
  EXPECT_EQ(window.windowTitle(), "注册网吧帐号");
}

TEST_F(HelpWindowTest, ClosedByScriptAModelessWindowDeletesItself) {
  QPointer<HelpWindow> window = new HelpWindow(kHelpPage, HelpWindow::Kind::kModeless);
  window->show();
  StandIn(*window)->CloseByScript();
  StandIn(*window)->CloseByScript();  // a second request while closing is harmless
  EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }));
}

TEST_F(HelpWindowTest, ClosedByScriptAModalWindowEndsItsDialogAndStays) {
  HelpWindow window(kHelpPage, HelpWindow::Kind::kModal);
  // A zero-delay timer fires only after exec() has started its loop, so the close comes from
  // inside the running dialog.
  QTimer::singleShot(0, &window, [&] { StandIn(window)->CloseByScript(); });
  EXPECT_EQ(window.exec(), IDCANCEL);
  EXPECT_FALSE(window.isVisible());
  // This window lives on the stack, so it must not carry WA_DeleteOnClose; Qt would otherwise
  // delete it on close while the test still owns it.
  EXPECT_FALSE(window.testAttribute(Qt::WA_DeleteOnClose));
}

}  // namespace
}  // namespace yarro
