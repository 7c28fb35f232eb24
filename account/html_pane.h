// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>

#include "account/browser_control.h"

namespace yarro {

// A browser used as a child control of a dialog. The dialog's table holds a
// placeholder (ControlKind::Placeholder) where the browser goes; the pane
// takes its place, rectangle and id:
//
//   class SignInDialog : public QDialog {
//     HtmlPane notice_;   // a member: it lives as long as the dialog
//     ...
//     notice_.CreateFromPlaceholder(kNoticePaneId, this);
//     notice_.Navigate(url);
//
// Navigations to "app:..." (the first 4 characters compared in any letter
// case) are cancelled and the rest of the address goes to OnAppCommand,
// which does nothing here. Every other navigation proceeds.
class HtmlPane {
 public:
  HtmlPane() = default;
  virtual ~HtmlPane();
  HtmlPane(const HtmlPane&) = delete;
  HtmlPane& operator=(const HtmlPane&) = delete;

  // Replaces `dialog`'s control `controlId` with a browser of the same
  // rectangle and id, visible. False when the dialog has no such control.
  bool CreateFromPlaceholder(int controlId, QWidget* dialog);

  void Navigate(const QUrl& url);
  void Refresh();

  // The owner's events (title, new window, closing). Its beforeNavigate
  // runs after the pane's own "app:" check, for what that lets through.
  void SetEvents(BrowserEvents events);

  // The browser, or nullptr before CreateFromPlaceholder or after the
  // dialog has destroyed it.
  BrowserControl* Browser() const { return browser_.data(); }

 protected:
  // The application-command hook: `command` is the address after "app:".
  virtual void OnAppCommand(const QString& command);

 private:
  bool BeforeNavigate(const QUrl& target);

  QPointer<BrowserControl> browser_;
  BrowserEvents ownerEvents_;
};

}  // namespace yarro
