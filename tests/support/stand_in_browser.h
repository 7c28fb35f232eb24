// SPDX-License-Identifier: MIT
#pragma once

#include <QUrl>
#include <vector>

#include "account/browser_control.h"

namespace yarro::test {

// A BrowserControl without an engine, for tests of the windows that hold
// browsers: it records what it was asked, and plays what a page would do.
// Install it for a test with StandInBrowsers.
class StandInBrowser : public BrowserControl {
 public:
  using BrowserControl::BrowserControl;

  void Navigate(const QUrl& url) override {
    navigated.push_back(url);
    Visit(url);
  }
  void Refresh() override { ++refreshes; }
  QUrl Url() const override { return url_; }
  QString Title() const override { return title_; }

  // A link or script of the page goes to `url`: true when it was not
  // cancelled (the browser is then on `url`).
  bool Visit(const QUrl& url) {
    if (OnBeforeNavigate(url)) return false;
    url_ = url;
    return true;
  }
  void SetTitle(const QString& title) {
    title_ = title;
    OnTitleChanged(title);
  }
  BrowserControl* AskForNewWindow() { return OnNewWindow(); }
  void CloseByScript() { OnWindowClosing(); }

  std::vector<QUrl> navigated;
  int refreshes = 0;

 private:
  QUrl url_;
  QString title_;
};

// Makes every browser created during its life a StandInBrowser, and keeps
// the list.
class StandInBrowsers {
 public:
  StandInBrowsers() {
    previous_ = SetBrowserFactory([this](QWidget* parent) {
      auto* browser = new StandInBrowser(parent);
      made_.push_back(browser);
      return browser;
    });
  }
  ~StandInBrowsers() { SetBrowserFactory(std::move(previous_)); }
  StandInBrowsers(const StandInBrowsers&) = delete;
  StandInBrowsers& operator=(const StandInBrowsers&) = delete;

  const std::vector<StandInBrowser*>& made() const { return made_; }

 private:
  BrowserFactory previous_;
  std::vector<StandInBrowser*> made_;
};

}  // namespace yarro::test
