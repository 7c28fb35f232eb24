// SPDX-License-Identifier: MIT
#pragma once

#include <QUrl>
#include <QWidget>

#include "account/html_pane.h"

namespace yarro {

class BrowserControl;

// The portal pane (template 135): one browser filling it on the background
// RGB(231,231,214). A page that asks for a new window gets a modeless
// HelpWindow at the pane's top-left + (20, 10) with the pane's size.
class PortalPane : public QWidget {
  Q_OBJECT
 public:
  explicit PortalPane(QWidget* parent = nullptr);

  void Navigate(const QUrl& url);
  void Refresh();
  BrowserControl* Browser() const { return pane_.Browser(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FillWithBrowser();
  BrowserControl* OpenNewWindow();

  HtmlPane pane_;
};

}  // namespace yarro
