// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace yarro {

// The address a message's link opens: its GBK bytes as the browser takes
// them (bytes outside printable ASCII percent-encoded), with "http://" in
// front when it names no scheme ("www.example.com/news"). Empty for a link
// that is empty or blank.
QUrl MessageLinkUrl(const QString& link);

// WM_OPEN_LINK: a modal HelpWindow over `owner` on the link; nothing for an
// empty link. Returns when the window has been closed.
void OpenMessageLink(const QString& link, QWidget* owner);

}  // namespace yarro
