// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QUrl>

#include "account/html_pane.h"
#include "platform/ui/anchor_layout.h"
#include "platform/ui/dialog_base.h"

namespace yarro {

class BrowserControl;

// The browser window that opens help pages and links (template 141, caption
// "Yarro网吧网关", icon 159). On opening it takes 800 x 600 and centres
// itself on the screen, unless PlaceAt gave it the opener's placement; its
// browser follows every resize; it navigates to its address when one is set.
// Before each navigation the address is lower-cased: one that contains
// "closewindow.shtml" or "http://closewindow" is cancelled and the window
// closes. A page that asks for a new window gets a further modeless
// HelpWindow at this one's top-left + (20, 10), same size. The caption
// follows the page title; a page that closes its window by script closes it.
//
// Modeless windows delete themselves when closed; a modal one (run with
// exec(): the register page, history links) ends its dialog.
class HelpWindow : public DialogBase {
  Q_OBJECT
 public:
  enum class Kind { kModeless, kModal };
  static constexpr int kOffsetX = 20;
  static constexpr int kOffsetY = 10;

  // `url` may be empty: a window made to serve as a page's new window.
  HelpWindow(const QUrl& url, Kind kind, QWidget* owner = nullptr);
  ~HelpWindow() override;

  // Opens a modeless window at `opener`'s top-left + (20, 10) with its size,
  // shown normally. `opener` is a window's geometry() in global coordinates
  // (a top-level window's client area; a child's rectangle mapped to global).
  static HelpWindow* OpenBeside(const QRect& opener, const QUrl& url, QWidget* owner = nullptr);

  // Takes `geometry` (as QWidget::geometry() of a top-level window, global
  // coordinates) on opening instead of 800 x 600 centred on the screen.
  void PlaceAt(const QRect& geometry);

  BrowserControl* Browser() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Open();
  bool BeforeNavigate(const QUrl& target);
  BrowserControl* OpenNewWindow();
  void FollowTitle(const QString& title);
  void CloseSoon();

  Kind kind_;
  QUrl url_;
  HtmlPane pane_;
  AnchorLayout layout_;
  QRect placement_;
  bool placed_ = false;
  bool opened_ = false;
  bool closing_ = false;
};

}  // namespace yarro
