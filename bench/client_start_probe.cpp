// SPDX-License-Identifier: MIT
// client_start_probe: the client itself (the same RunClient, the same
// arguments and environment) with an observer for the start-up benchmark.
// It prints the marks of bench/start_marks.h: the first paint of the
// sign-in dialog ("sign-in") and of the main window ("main-window"), and
// every page that any of the client's browsers finished loading. The
// observer lives here only; YarroNetBar carries none of it.
#include <QCoreApplication>
#include <QWebEngineView>

#include "account/browser_control.h"
#include "account/sign_in_dialog.h"
#include "account/web_engine_browser.h"
#include "bench/start_marks.h"
#include "client/client_startup.h"
#include "client/main_window.h"

namespace {

QString WindowName(QWidget* window) {
  if (qobject_cast<yarro::SignInDialog*>(window) != nullptr) return QStringLiteral("sign-in");
  if (qobject_cast<yarro::MainWindow*>(window) != nullptr) return QStringLiteral("main-window");
  return {};
}

// Runs as soon as the client has made its application object.
void WatchPaints() { yarro::bench::InstallPaintWatcher(&WindowName); }
Q_COREAPP_STARTUP_FUNCTION(WatchPaints)

}  // namespace

int main(int argc, char** argv) {
  yarro::SetBrowserFactory([](QWidget* parent) -> yarro::BrowserControl* {
    auto* browser = new yarro::WebEngineBrowser(parent);
    QObject::connect(browser->View(), &QWebEngineView::loadFinished, browser,
                     [browser](bool ok) { yarro::bench::PrintLoadedMark(ok, browser->Url().toString()); });
    return browser;
  });
  return yarro::RunClient(argc, argv);
}
