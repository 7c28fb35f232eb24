// SPDX-License-Identifier: MIT
#include "client/content_pages.h"

#include <QResizeEvent>

#include "account/session_url.h"
#include "client/portal_pane.h"
#include "platform/ui/dialog_template.h"
#include "resources/client/client_strings.h"
#include "resources/client/client_windows.h"

namespace yarro {
namespace {

// Puts `page` in place of `parent`'s placeholder `controlId`: same id,
// rectangle and visibility.
void ReplacePlaceholder(QWidget* parent, int controlId, QWidget* page) {
  QWidget* placeholder = ControlById(parent, controlId);
  if (placeholder != nullptr) {
    page->setGeometry(placeholder->geometry());
    page->setVisible(!placeholder->isHidden());
    delete placeholder;
  }
  SetControlId(page, controlId);
}

}  // namespace

ContentPages::ContentPages(GatewaySession& session, QWidget* parent) : QWidget(parent), session_(session) {
  BuildDialog(this, ContentPagesTemplate());
  // Template 130 holds the child dialog 131 that holds the pages.
  pages_ = new QWidget(this);
  ReplacePlaceholder(this, IDC_PAGES, pages_);
  BuildDialog(pages_, PagesTemplate());
  portal_ = new PortalPane(pages_);
  ReplacePlaceholder(pages_, IDC_PORTAL_PANE, portal_);
  history_ = new ::yarro::HistoryPage(session_, [this] { SetMode(kPortal); }, pages_);
  ReplacePlaceholder(pages_, IDC_HISTORY_PAGE, history_);
  FillWithPages();
  SetMode(kPortal);
}

void ContentPages::SetMode(int mode) {
  // Only the two pages exist; another number would leave the content empty.
  if (mode != kPortal && mode != kHistory) return;
  portal_->hide();
  history_->hide();
  mode_ = mode;
  if (mode == kPortal) {
    portal_->show();
    portal_->Navigate(AddressToUrl(AppendSessionParameters(IDS_PORTAL_START_WITH_SESSION, session_, ClientStrings())));
  } else {
    history_->show();
  }
}

void ContentPages::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FillWithPages();
}

void ContentPages::FillWithPages() {
  pages_->setGeometry(rect());
  portal_->setGeometry(pages_->rect());
  history_->setGeometry(pages_->rect());
}

}  // namespace yarro
