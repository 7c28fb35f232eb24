// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include "client/history_page.h"

namespace yarro {

class GatewaySession;
class PortalPane;

// The main window's content (template 130 holding 131): the portal pane and
// the history page, each filling it, one shown at a time. The portal pane is
// shown first, on the portal start page with the session parameters.
class ContentPages : public QWidget {
  Q_OBJECT
 public:
  enum Mode { kPortal = 0, kHistory = 1 };

  ContentPages(GatewaySession& session, QWidget* parent);

  // Hides both pages, then mode 0 shows the portal pane and navigates it to
  // the portal start page with the session parameters (string 106); mode 1
  // shows the history page. Other numbers change nothing.
  void SetMode(int mode);
  int Mode() const { return mode_; }

  PortalPane* Portal() const { return portal_; }
  ::yarro::HistoryPage* HistoryPage() const { return history_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void FillWithPages();

  GatewaySession& session_;
  QWidget* pages_ = nullptr;  // the child dialog (template 131)
  PortalPane* portal_ = nullptr;
  ::yarro::HistoryPage* history_ = nullptr;
  int mode_ = kPortal;
};

}  // namespace yarro
