// SPDX-License-Identifier: MIT
#include "account/web_engine_browser.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace yarro {
namespace {

// The engine lets a web page navigate to "app:" only when the profile has a
// handler for it; navigations never get that far (the panes cancel them),
// and a request that does is refused.
class AppSchemeRefusal : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

QWebEngineProfile* SharedProfile() {
  // The default profile is off the record: nothing of a session (cache,
  // cookies) is written to disk. It outlives every page.
  static QWebEngineProfile* profile = [] {
    QWebEngineProfile* shared = QWebEngineProfile::defaultProfile();
    if (shared->urlSchemeHandler("app") == nullptr) {
      shared->installUrlSchemeHandler("app", new AppSchemeRefusal(shared));
    }
    return shared;
  }();
  return profile;
}

}  // namespace

// The page's hooks, turned into the browser's events.
class WebEngineBrowser::HookedPage : public QWebEnginePage {
 public:
  explicit HookedPage(WebEngineBrowser* owner) : QWebEnginePage(SharedProfile(), owner), owner_(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    return !owner_->OnBeforeNavigate(url);
  }

  QWebEnginePage* createWindow(WebWindowType) override {
    auto* target = qobject_cast<WebEngineBrowser*>(owner_->OnNewWindow());
    return target != nullptr ? target->Page() : nullptr;
  }

 private:
  WebEngineBrowser* owner_;
};

WebEngineBrowser::WebEngineBrowser(QWidget* parent) : BrowserControl(parent), view_(new QWebEngineView(this)) {
  auto* page = new HookedPage(this);
  view_->setPage(page);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  connect(page, &QWebEnginePage::titleChanged, this, [this](const QString& title) { OnTitleChanged(title); });
  connect(page, &QWebEnginePage::windowCloseRequested, this, [this] { OnWindowClosing(); });
}

WebEngineBrowser::~WebEngineBrowser() = default;

QWebEnginePage* WebEngineBrowser::Page() const { return view_->page(); }

void WebEngineBrowser::Navigate(const QUrl& url) { view_->load(url); }

void WebEngineBrowser::Refresh() { view_->reload(); }

QUrl WebEngineBrowser::Url() const { return view_->url(); }

QString WebEngineBrowser::Title() const { return view_->title(); }

}  // namespace yarro
