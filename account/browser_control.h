// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QString>
#include <QUrl>
#include <QWidget>

namespace yarro {

class BrowserControl;

// What a page tells the window that holds its browser.
struct BrowserEvents {
  // Before each navigation (links, scripts, Navigate itself); return true to
  // cancel it.
  std::function<bool(const QUrl& target)> beforeNavigate;
  // The page asks for a new window: return the browser that serves as that
  // window (typically one of a window just opened), or nullptr to refuse.
  std::function<BrowserControl*()> newWindow;
  // The page closes its window by script.
  std::function<void()> windowClosing;
  std::function<void(const QString& title)> titleChanged;
};

// The embedded browser of the windows: a child widget that shows a page.
// The real one is WebEngineBrowser; tests of windows may put a stand-in in
// its place (tests/support/stand_in_browser.h) through SetBrowserFactory.
class BrowserControl : public QWidget {
  Q_OBJECT
 public:
  using QWidget::QWidget;

  virtual void Navigate(const QUrl& url) = 0;
  virtual void Refresh() = 0;
  virtual QUrl Url() const = 0;
  virtual QString Title() const = 0;

  void SetEvents(BrowserEvents events) { events_ = std::move(events); }
  const BrowserEvents& Events() const { return events_; }

 protected:
  // For implementations: the events, each a no-op when not set.
  bool OnBeforeNavigate(const QUrl& target) const { return events_.beforeNavigate && events_.beforeNavigate(target); }
  BrowserControl* OnNewWindow() const { return events_.newWindow ? events_.newWindow() : nullptr; }
  void OnWindowClosing() const {
    if (events_.windowClosing) events_.windowClosing();
  }
  void OnTitleChanged(const QString& title) const {
    if (events_.titleChanged) events_.titleChanged(title);
  }

 private:
  BrowserEvents events_;
};

// Makes a browser as a child of `parent`; the factory decides which kind.
using BrowserFactory = std::function<BrowserControl*(QWidget* parent)>;
BrowserControl* CreateBrowserControl(QWidget* parent);
// Installs `factory` and returns the one it replaces; an empty factory
// restores the built-in one (WebEngineBrowser).
BrowserFactory SetBrowserFactory(BrowserFactory factory);

}  // namespace yarro
