// SPDX-License-Identifier: MIT
// The help window with the real web engine, on the portal's own pages
// (portal/) served by nginx on 127.0.0.1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QWebEnginePage>
#include <fstream>
#include <sstream>

#include "account/help_window.h"
#include "account/web_engine_browser.h"
#include "tests/support/nginx_server.h"
#include "tests/support/qt_wait.h"

namespace yarro {
namespace {

using test::WaitUntil;

// Generous: the engine's first page on a busy 2-core machine takes seconds.
constexpr int kPageWaitMs = 120000;

// Fixture for tests against a real web engine. One nginx server is shared by the whole suite, and
// every HelpWindow a test leaves open is deleted after that test.
class HelpWindowBrowserTest : public ::testing::Test {
 protected:
  // Runs once per suite. The types block maps .shtml, like .html and .htm, to text/html, so the
  // portal's .shtml pages are served as HTML.
  static void SetUpTestSuite() { server_ = new test::NginxServer(PORTAL_ROOT, "types { text/html html htm shtml; }"); }
  static void TearDownTestSuite() { delete server_; }
  // Each test stops at once if nginx did not start, rather than waiting kPageWaitMs for a page
  // that cannot load.
  void SetUp() override { ASSERT_TRUE(server_->started()); }
  // Deletes the top-level HelpWindows still alive, including windows a page opened. A window
  // already closed and deleted no longer appears in topLevelWidgets.
  void TearDown() override {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (qobject_cast<HelpWindow*>(window) != nullptr) delete window;
    }
  }

  // Page("help.shtml") gives the server's base URL followed by "/gateway/help.shtml".
  static QUrl Page(const char* name) {
    return QUrl(QString::fromStdString(server_->baseUrl() + "/gateway/" + name));
  }
  // Runs the script without waiting for a result, so tests see its effect by polling with
  // WaitUntil. The browser is assumed to be a WebEngineBrowser, because qobject_cast gives null
  // for any other kind.
  static void Run(const HelpWindow& window, const QString& script) {
    qobject_cast<WebEngineBrowser*>(window.Browser())->Page()->runJavaScript(script);
  }
  // The help windows other than `except`.
  static std::vector<HelpWindow*> OtherWindows(const HelpWindow* except) {
    std::vector<HelpWindow*> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
      auto* help = qobject_cast<HelpWindow*>(window);
      // Skips top-level widgets that are not HelpWindows, and skips `except`. The tests use this
      // to find the window a page opened.
      if (help != nullptr && help != except) found.push_back(help);
    }
    return found;
  }
  // Reads the whole nginx access log and looks for the request line "GET <path> ". The trailing
  // space means a longer path, or the same path with a query string, does not count as a match.
  static bool Requested(const std::string& path) {
    std::ifstream log(server_->accessLog());
    std::stringstream text;
    text << log.rdbuf();
    return text.str().find("GET " + path + " ") != std::string::npos;
  }

  // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite.
  static test::NginxServer* server_;
};

test::NginxServer* HelpWindowBrowserTest::server_ = nullptr;

// The opener is placed at (60, 40). The window opened from its page should appear 20 px right and
// 10 px down at (80, 50), with the same 640x480 size.
TEST_F(HelpWindowBrowserTest, ALinkToANewWindowOpensAHelpWindowThatItsPageCanClose) {
  QPointer<HelpWindow> help = new HelpWindow(Page("help.shtml"), HelpWindow::Kind::kModeless);
  help->PlaceAt(QRect(60, 40, 640, 480));
  help->show();
  // The caption follows the page title, so a matching title shows the page has loaded.
  ASSERT_TRUE(WaitUntil([&] { return help->windowTitle() == QStringLiteral("在线帮助"); }, kPageWaitMs));

  Run(*help, QStringLiteral("document.getElementById('open').click()"));
  // Clicking the page's 'open' element makes the page ask for a new window. Exactly one more
  // HelpWindow must appear.
  ASSERT_TRUE(WaitUntil([&] { return OtherWindows(help).size() == 1; }, kPageWaitMs));
  QPointer<HelpWindow> opened = OtherWindows(help).front();
  EXPECT_EQ(opened->geometry(), QRect(80, 50, 640, 480));
  ASSERT_TRUE(WaitUntil([&] { return opened->windowTitle() == QStringLiteral("新窗口"); }, kPageWaitMs));
  EXPECT_EQ(opened->Browser()->Url(), Page("newwindow.shtml"));

  // The 'close' element in the opened page closes its own window. The QPointer turns null once the
  // window is deleted, while the opener stays.
  Run(*opened, QStringLiteral("document.getElementById('close').click()"));
  EXPECT_TRUE(WaitUntil([&] { return opened.isNull(); }, kPageWaitMs));
  EXPECT_FALSE(help.isNull());
}

TEST_F(HelpWindowBrowserTest, ANewWindowStaysClosableByItsPagesAfterMovingOn) {
  QPointer<HelpWindow> help = new HelpWindow(Page("help.shtml"), HelpWindow::Kind::kModeless);
  help->show();
  ASSERT_TRUE(WaitUntil([&] { return help->windowTitle() == QStringLiteral("在线帮助"); }, kPageWaitMs));
  Run(*help, QStringLiteral("document.getElementById('open').click()"));
  ASSERT_TRUE(WaitUntil([&] { return OtherWindows(help).size() == 1; }, kPageWaitMs));
  QPointer<HelpWindow> opened = OtherWindows(help).front();
  ASSERT_TRUE(WaitUntil([&] { return opened->windowTitle() == QStringLiteral("新窗口"); }, kPageWaitMs));

  // A second page in the same window: its history is no longer one page.
  Run(*opened, QStringLiteral("location.href = 'index.shtml'"));
  // Waits for the second page's title, so the close below runs from a window whose history holds
  // two pages.
  ASSERT_TRUE(WaitUntil([&] { return opened->windowTitle() == QStringLiteral("Yarro网吧门户"); }, kPageWaitMs));
  Run(*opened, QStringLiteral("window.close()"));
  EXPECT_TRUE(WaitUntil([&] { return opened.isNull(); }, kPageWaitMs));
}

TEST_F(HelpWindowBrowserTest, AWindowTheClientOpenedClosesOnItsPagesScriptAfterMovingOn) {
  // The engine itself refuses this one: the window was not opened by a
  // page, and it has shown more than one page.
  QPointer<HelpWindow> help = new HelpWindow(Page("help.shtml"), HelpWindow::Kind::kModeless);
  help->show();
  ASSERT_TRUE(WaitUntil([&] { return help->windowTitle() == QStringLiteral("在线帮助"); }, kPageWaitMs));
  Run(*help, QStringLiteral("location.href = 'index.shtml'"));
  ASSERT_TRUE(WaitUntil([&] { return help->windowTitle() == QStringLiteral("Yarro网吧门户"); }, kPageWaitMs));

  // The window is still expected to be deleted, even though the engine refuses this close by its
  // own rule.
  Run(*help, QStringLiteral("window.close()"));
  EXPECT_TRUE(WaitUntil([&] { return help.isNull(); }, kPageWaitMs));
}

// The query carries markup in `key`. The page must show both values as text: the tags stay literal
// and no <b> element appears, so the count is 0.
TEST_F(HelpWindowBrowserTest, ThePortalStartPageShowsTheAccountAndKeyItWasGivenAsText) {
  // Created with no address and never exec'd; the start page is loaded afterwards through
  // Navigate.
  HelpWindow window(QUrl(), HelpWindow::Kind::kModal);
  window.show();
  QUrl start = Page("index.shtml");
  start.setQuery(QStringLiteral("key=qw<b>rt&user=cafe_01"));
  window.Browser()->Navigate(start);
  ASSERT_TRUE(WaitUntil([&] { return window.windowTitle() == QStringLiteral("Yarro网吧门户"); }, kPageWaitMs));

  QString shown;
  qobject_cast<WebEngineBrowser*>(window.Browser())
      ->Page()
      ->runJavaScript(QStringLiteral("document.getElementById('account').textContent + '|' + "
                                     "document.getElementById('key').textContent + '|' + "
                                     "document.getElementsByTagName('b').length"),
                      [&](const QVariant& result) { shown = result.toString(); });
  // The callback fills `shown` asynchronously, so an empty string means no result has arrived yet.
  ASSERT_TRUE(WaitUntil([&] { return !shown.isEmpty(); }, kPageWaitMs));
  EXPECT_EQ(shown, QStringLiteral("cafe_01|qw<b>rt|0"));
}

TEST_F(HelpWindowBrowserTest, ALinkToTheClosePageClosesTheWindowWithoutLoadingIt) {
  QPointer<HelpWindow> help = new HelpWindow(Page("help.shtml"), HelpWindow::Kind::kModeless);
  help->show();
  ASSERT_TRUE(WaitUntil([&] { return help->windowTitle() == QStringLiteral("在线帮助"); }, kPageWaitMs));

  Run(*help, QStringLiteral("document.getElementById('close').click()"));
  EXPECT_TRUE(WaitUntil([&] { return help.isNull(); }, kPageWaitMs));
  // The window closed and nginx never logged a GET for the close page. The navigation was
  // therefore cut off before any request was made.
  EXPECT_FALSE(Requested("/gateway/closewindow.shtml"));
}

}  // namespace
}  // namespace yarro
