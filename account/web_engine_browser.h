// SPDX-License-Identifier: MIT
#pragma once

#include "account/browser_control.h"

class QWebEngineView;
class QWebEnginePage;

namespace yarro {

// BrowserControl over QWebEngineView. Pages share one off-the-record
// profile: nothing of a session (cache, cookies) is written to disk.
class WebEngineBrowser : public BrowserControl {
  Q_OBJECT
 public:
  explicit WebEngineBrowser(QWidget* parent = nullptr);
  ~WebEngineBrowser() override;

  void Navigate(const QUrl& url) override;
  void Refresh() override;
  QUrl Url() const override;
  QString Title() const override;

  QWebEngineView* View() const { return view_; }
  QWebEnginePage* Page() const;

 private:
  class HookedPage;
  friend class HookedPage;

  QWebEngineView* view_;
};

}  // namespace yarro
