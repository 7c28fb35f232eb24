// SPDX-License-Identifier: MIT
#include "client/portal_pane.h"

#include <QPainter>
#include <QResizeEvent>

#include "account/help_window.h"
#include "platform/ui/dialog_template.h"
#include "resources/client/client_windows.h"

namespace yarro {
namespace {

// The dialogs' light background, seen around the browser.
constexpr QColor kBackground{231, 231, 214};

}  // namespace

PortalPane::PortalPane(QWidget* parent) : QWidget(parent) {
  BuildDialog(this, PortalPaneTemplate());
  BrowserEvents events;
  events.newWindow = [this] { return OpenNewWindow(); };
  pane_.SetEvents(std::move(events));
  pane_.CreateFromPlaceholder(IDC_BROWSER, this);
  FillWithBrowser();
}

void PortalPane::Navigate(const QUrl& url) { pane_.Navigate(url); }

void PortalPane::Refresh() { pane_.Refresh(); }

void PortalPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), kBackground);
}

void PortalPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FillWithBrowser();
}

void PortalPane::FillWithBrowser() {
  if (BrowserControl* browser = pane_.Browser()) browser->setGeometry(rect());
}

BrowserControl* PortalPane::OpenNewWindow() {
  // Owned by the main window, so that it stays above it and goes with it.
  auto* window = new HelpWindow(QUrl(), HelpWindow::Kind::kModeless, this->window());
  window->PlaceAt(QRect(mapToGlobal(QPoint(HelpWindow::kOffsetX, HelpWindow::kOffsetY)), size()));
  window->show();
  return window->Browser();
}

}  // namespace yarro
