// SPDX-License-Identifier: MIT
#include "client/message_link.h"

#include <QRegularExpression>

#include "account/help_window.h"
#include "account/session_url.h"
#include "platform/ui/gbk_text.h"

namespace yarro {

QUrl MessageLinkUrl(const QString& link) {
  const QString address = link.trimmed();
  if (address.isEmpty()) return {};
  // A scheme is letters, digits, "+" and "-" before the first ":"; a host
  // name with a port ("www.example.com:8080") has a dot there and is not one.
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+-]*:"));
  const std::string bytes = ToGbk(address);
  return AddressToUrl(scheme.match(address).hasMatch() ? bytes : "http://" + bytes);
}

void OpenMessageLink(const QString& link, QWidget* owner) {
  const QUrl url = MessageLinkUrl(link);
  if (url.isEmpty()) return;
  HelpWindow window(url, HelpWindow::Kind::kModal, owner);
  window.exec();
}

}  // namespace yarro
