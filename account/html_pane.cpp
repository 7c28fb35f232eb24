// SPDX-License-Identifier: MIT
#include "account/html_pane.h"

#include "platform/ui/dialog_template.h"

namespace yarro {
namespace {

constexpr int kAppPrefixLength = 4;  // "app:"

}  // namespace

// A QPointer goes null once the dialog has destroyed the browser, and deleting null does nothing.
HtmlPane::~HtmlPane() {
  // The pane goes before its dialog: take the browser with it.
  delete browser_.data();
}

bool HtmlPane::CreateFromPlaceholder(int controlId, QWidget* dialog) {
  QWidget* placeholder = ControlById(dialog, controlId);
  if (placeholder == nullptr) return false;
  QWidget* parent = placeholder->parentWidget();
  const QRect rect = placeholder->geometry();
  const WindowStyle style = ControlStyle(placeholder);
  // The parent, rectangle and style are read first, because the browser takes them over.
  delete placeholder;

  // A browser from an earlier call is deleted, so only one remains.
  delete browser_.data();
  browser_ = CreateBrowserControl(parent);
  SetControlId(browser_, controlId);
  SetControlStyle(browser_, style | WS_VISIBLE);
  browser_->setGeometry(rect);
  browser_->show();
  // This wires events set before the browser existed into it.
  SetEvents(ownerEvents_);
  return true;
}

void HtmlPane::Navigate(const QUrl& url) {
  if (browser_) browser_->Navigate(url);
}

void HtmlPane::Refresh() {
  if (browser_) browser_->Refresh();
}

void HtmlPane::SetEvents(BrowserEvents events) {
  ownerEvents_ = std::move(events);
  if (!browser_) return;
  BrowserEvents wired = ownerEvents_;
  // Only beforeNavigate is replaced; the other events pass straight through to the browser.
  wired.beforeNavigate = [this](const QUrl& target) { return BeforeNavigate(target); };
  browser_->SetEvents(std::move(wired));
}

bool HtmlPane::BeforeNavigate(const QUrl& target) {
  const QString address = target.toString();
  // Example: "APP:open" is cancelled and OnAppCommand gets "open". An address shorter than 4
  // characters cannot match.
  if (address.left(kAppPrefixLength).compare(QLatin1String("app:"), Qt::CaseInsensitive) == 0) {
    OnAppCommand(address.mid(kAppPrefixLength));
    return true;
  }
  // With no owner handler set, the navigation proceeds.
  return ownerEvents_.beforeNavigate && ownerEvents_.beforeNavigate(target);
}

void HtmlPane::OnAppCommand(const QString&) {}

}  // namespace yarro
