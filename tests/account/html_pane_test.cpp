// SPDX-License-Identifier: MIT
#include "account/html_pane.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QFrame>

#include "platform/ui/dialog_template.h"
#include "tests/support/stand_in_browser.h"

namespace yarro {
namespace {

// The id the placeholder control has in kDialog, and the id the pane must take over.
constexpr int kPaneId = 1040;

// A dialog template holding one visible Placeholder control with id kPaneId at (150, 10), sized
// 140x180.
const DialogTemplate kDialog{139, "Yarro网吧网关登录", {300, 200}, {
    {kPaneId, ControlKind::Placeholder, {150, 10, 140, 180}, "", WS_VISIBLE},
}};

// Records each command passed to the OnAppCommand hook so tests can check what the pane extracted.
class RecordingPane : public HtmlPane {
 public:
  std::vector<QString> commands;

 protected:
  void OnAppCommand(const QString& command) override { commands.push_back(command); }
};

class HtmlPaneTest : public ::testing::Test {
 protected:
  // Each test builds a fresh dialog. Members are destroyed in reverse order, so the pane goes
  // first, then the dialog, then the browsers.
  HtmlPaneTest() { BuildDialog(&dialog, kDialog); }
  test::StandInBrowsers browsers;
  QDialog dialog;
  RecordingPane pane;
};

// The pane replaces the placeholder in place: the browser gets its id and geometry and is visible,
// and the placeholder widget is gone.
TEST_F(HtmlPaneTest, TakesThePlaceholdersPlaceAndId) {
  QWidget* placeholder = ControlById(&dialog, kPaneId);
  const QRect rect = placeholder->geometry();
  ASSERT_TRUE(pane.CreateFromPlaceholder(kPaneId, &dialog));
  ASSERT_EQ(browsers.made().size(), 1u);
  EXPECT_EQ(ControlById(&dialog, kPaneId), pane.Browser());
  EXPECT_EQ(pane.Browser()->geometry(), rect);
  EXPECT_FALSE(pane.Browser()->isHidden());
  EXPECT_EQ(dialog.findChildren<QFrame*>().size(), 0);  // the placeholder is gone
  // An id with no matching control in the dialog makes creation fail.
  EXPECT_FALSE(pane.CreateFromPlaceholder(4242, &dialog));
}

TEST_F(HtmlPaneTest, AppAddressesAreCancelledInAnyCaseAndHandedToTheHook) {
  ASSERT_TRUE(pane.CreateFromPlaceholder(kPaneId, &dialog));
  test::StandInBrowser* browser = browsers.made()[0];
  pane.Navigate(QUrl(QStringLiteral("http://127.0.0.1/gateway/login_right.htm")));
  // The scheme is matched without regard to case. The text after "app:" goes to the hook, and
  // "aPp:" with nothing after it gives an empty QString.
  EXPECT_FALSE(browser->Visit(QUrl(QStringLiteral("app:openOptions"))));
  EXPECT_FALSE(browser->Visit(QUrl(QStringLiteral("APP:Lock"))));
  EXPECT_FALSE(browser->Visit(QUrl(QStringLiteral("aPp:"))));
  // Each app: navigation was cancelled, so the browser stays on the page it had loaded.
  EXPECT_EQ(browser->Url(), QUrl(QStringLiteral("http://127.0.0.1/gateway/login_right.htm")));
  EXPECT_EQ(pane.commands, (std::vector<QString>{QStringLiteral("openOptions"), QStringLiteral("Lock"), QString()}));

  EXPECT_TRUE(browser->Visit(QUrl(QStringLiteral("http://127.0.0.1/apps.html"))));
  // Neither an http path containing "apps" nor the "application:" scheme counts as an app address.
  EXPECT_TRUE(browser->Visit(QUrl(QStringLiteral("application:x"))));  // only "app:" itself
}

TEST_F(HtmlPaneTest, OwnerEventsSeeWhatThePaneLetsThrough) {
  std::vector<QUrl> ownerSaw;
  QString title;
  BrowserEvents events;
  // Returning true cancels the navigation, as the /blocked visit shows.
  events.beforeNavigate = [&](const QUrl& url) {
    ownerSaw.push_back(url);
    return url.path() == QStringLiteral("/blocked");
  };
  events.titleChanged = [&](const QString& t) { title = t; };
  pane.SetEvents(events);  // before the browser exists: kept for it
  ASSERT_TRUE(pane.CreateFromPlaceholder(kPaneId, &dialog));
  test::StandInBrowser* browser = browsers.made()[0];
  EXPECT_FALSE(browser->Visit(QUrl(QStringLiteral("app:x"))));
  EXPECT_FALSE(browser->Visit(QUrl(QStringLiteral("http://h/blocked"))));
  EXPECT_TRUE(browser->Visit(QUrl(QStringLiteral("http://h/open"))));
  // 2 = "/blocked" and "/open". "app:x" is handled by the pane and never reaches the owner's
  // callback.
  EXPECT_EQ(ownerSaw.size(), 2u);
  browser->SetTitle(QStringLiteral("portal"));
  EXPECT_EQ(title, QStringLiteral("portal"));
}

// Covers both destruction orders: pane before dialog, and dialog before pane.
TEST(HtmlPane, GoesWithItsBrowserAndSurvivesTheDialogGoingFirst) {
  test::StandInBrowsers browsers;
  {
    QDialog dialog;
    BuildDialog(&dialog, kDialog);
    HtmlPane pane;
    ASSERT_TRUE(pane.CreateFromPlaceholder(kPaneId, &dialog));
  }  // pane first, then dialog: the browser goes with the pane
  HtmlPane pane;
  {
    QDialog dialog;
    BuildDialog(&dialog, kDialog);
    ASSERT_TRUE(pane.CreateFromPlaceholder(kPaneId, &dialog));
  }  // dialog first: the pane only forgets its browser
  // The dialog deleted its child browser, and the pane now reports null instead of a dangling
  // pointer.
  EXPECT_EQ(pane.Browser(), nullptr);
  pane.Navigate(QUrl(QStringLiteral("http://h/")));  // nothing to drive, no crash
}

}  // namespace
}  // namespace yarro
