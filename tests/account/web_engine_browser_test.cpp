// SPDX-License-Identifier: MIT
#include "account/web_engine_browser.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QWebEnginePage>
#include <fstream>

#include "account/html_pane.h"
#include "platform/ui/dialog_template.h"
#include "tests/support/nginx_server.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

using test::WaitUntil;

// Generous: the engine's first page on a busy 2-core machine takes seconds.
constexpr int kPageWaitMs = 120000;

// The temporary stream is flushed and closed at the end of the statement, before nginx ever serves
// the file.
void WriteFile(const std::filesystem::path& path, const std::string& text) { std::ofstream(path) << text; }

// Pages served by a real nginx on 127.0.0.1 for the whole suite.
class WebEngineBrowserTest : public ::testing::Test {
 protected:
  // A single temporary root and nginx server serve every test in the suite. page.html holds two
  // links whose scheme differs only in case, and second.html is the target of window.open. The
  // types block makes nginx send .html files as text/html.
  static void SetUpTestSuite() {
    root_ = new test::TempDir;
    WriteFile(*root_ / "page.html",
              "<html><head><title>First</title></head><body>"
              "<a id='lower' href='app:lowerCmd'>lower</a> <a id='upper' href='APP:UpperCmd'>upper</a>"
              "</body></html>");
    WriteFile(*root_ / "second.html", "<html><head><title>Second</title></head><body>second</body></html>");
    server_ = new test::NginxServer(root_->path(), "types { text/html html; }");
  }
  // The server is deleted before its root, so nginx stops before its directory goes away.
  static void TearDownTestSuite() {
    delete server_;
    delete root_;
  }
  // Every test stops at once if nginx did not start.
  void SetUp() override { ASSERT_TRUE(server_->started()); }

  static QUrl Page(const char* name) {
    return QUrl(QString::fromStdString(server_->baseUrl() + "/" + name));
  }
  // runJavaScript returns before the script has run, so callers wait for its effects with
  // WaitUntil.
  static void Run(BrowserControl* browser, const QString& script) {
    qobject_cast<WebEngineBrowser*>(browser)->Page()->runJavaScript(script);
  }

  static test::TempDir* root_;
  static test::NginxServer* server_;
};

test::TempDir* WebEngineBrowserTest::root_ = nullptr;
test::NginxServer* WebEngineBrowserTest::server_ = nullptr;

// An HtmlPane that records each command it is handed, in order, for the test to compare.
class CommandPane : public HtmlPane {
 public:
  std::vector<QString> commands;

 protected:
  void OnAppCommand(const QString& command) override { commands.push_back(command); }
};

TEST_F(WebEngineBrowserTest, AppLinksAreCancelledAndThePaneStaysOnItsPage) {
  // A 300 by 200 dialog whose only control is placeholder 1040, covering it fully, for
  // CreateFromPlaceholder to replace with the pane.
  const DialogTemplate table{139, "pane", {300, 200}, {{1040, ControlKind::Placeholder, {0, 0, 300, 200}, "", WS_VISIBLE}}};
  QDialog dialog;
  BuildDialog(&dialog, table);
  CommandPane pane;
  ASSERT_TRUE(pane.CreateFromPlaceholder(1040, &dialog));
  dialog.show();
  bool loaded = false;
  // Connected before Navigate so that the loadFinished of the first load cannot be missed.
  QObject::connect(qobject_cast<WebEngineBrowser*>(pane.Browser())->Page(), &QWebEnginePage::loadFinished,
                   [&](bool ok) { loaded = ok; });
  pane.Navigate(Page("page.html"));
  ASSERT_TRUE(WaitUntil([&] { return loaded; }, kPageWaitMs));

  // The scheme is matched whatever its case ("app", "APP", "App"), while the command after the
  // colon keeps its own case. A script navigation through location.href is caught the same way as
  // a link click.
  Run(pane.Browser(), QStringLiteral("document.getElementById('lower').click()"));
  ASSERT_TRUE(WaitUntil([&] { return pane.commands.size() == 1; }, kPageWaitMs));
  Run(pane.Browser(), QStringLiteral("document.getElementById('upper').click()"));
  ASSERT_TRUE(WaitUntil([&] { return pane.commands.size() == 2; }, kPageWaitMs));
  Run(pane.Browser(), QStringLiteral("location.href = 'App:scriptCmd'"));
  ASSERT_TRUE(WaitUntil([&] { return pane.commands.size() == 3; }, kPageWaitMs));

  EXPECT_EQ(pane.commands,
            (std::vector<QString>{QStringLiteral("lowerCmd"), QStringLiteral("UpperCmd"), QStringLiteral("scriptCmd")}));
  // The URL and title are unchanged, so none of the three navigations went ahead.
  EXPECT_EQ(pane.Browser()->Url(), Page("page.html"));
  EXPECT_EQ(pane.Browser()->Title(), QStringLiteral("First"));
}

TEST_F(WebEngineBrowserTest, TitleChangesAreReported) {
  WebEngineBrowser browser;
  std::vector<QString> titles;
  BrowserEvents events;
  events.titleChanged = [&](const QString& title) { titles.push_back(title); };
  browser.SetEvents(events);
  browser.resize(400, 300);
  browser.show();
  browser.Navigate(Page("page.html"));
  // The last reported title is checked rather than the first, so earlier reports made during the
  // load do not fail the wait.
  ASSERT_TRUE(WaitUntil([&] { return !titles.empty() && titles.back() == QStringLiteral("First"); }, kPageWaitMs));
  Run(&browser, QStringLiteral("document.title = 'Changed'"));
  ASSERT_TRUE(WaitUntil([&] { return titles.back() == QStringLiteral("Changed"); }, kPageWaitMs));
}

TEST_F(WebEngineBrowserTest, NewWindowRequestReachesTheHandlerAndItsBrowserServesIt) {
  WebEngineBrowser opener;
  std::unique_ptr<WebEngineBrowser> opened;
  int asked = 0;
  bool closing = false;
  BrowserEvents events;
  // Called once for each window.open. The returned browser must stay alive after the call, which
  // the test-owned unique_ptr ensures, and it is the one that loads the new page.
  events.newWindow = [&]() -> BrowserControl* {
    ++asked;
    opened = std::make_unique<WebEngineBrowser>();
    BrowserEvents openedEvents;
    openedEvents.windowClosing = [&] { closing = true; };
    opened->SetEvents(openedEvents);
    opened->resize(400, 300);
    opened->show();
    return opened.get();
  };
  opener.SetEvents(events);
  opener.resize(400, 300);
  opener.show();
  opener.Navigate(Page("page.html"));
  ASSERT_TRUE(WaitUntil([&] { return opener.Title() == QStringLiteral("First"); }, kPageWaitMs));

  // The relative URL is resolved against the opener's page, which is why Url() below equals
  // Page("second.html").
  Run(&opener, QStringLiteral("window.open('/second.html')"));
  ASSERT_TRUE(WaitUntil([&] { return opened && opened->Title() == QStringLiteral("Second"); }, kPageWaitMs));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(opened->Url(), Page("second.html"));

  Run(opened.get(), QStringLiteral("window.close()"));  // a window a script opened may be closed by script
  EXPECT_TRUE(WaitUntil([&] { return closing; }, kPageWaitMs));
}

}  // namespace
}  // namespace yarro
