// SPDX-License-Identifier: MIT
#include "account/app_scheme.h"

#include <QWebEngineUrlScheme>

namespace yarro {

void RegisterAppScheme() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  QWebEngineUrlScheme scheme("app");
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  // Not LocalScheme: an http page's navigation to a local scheme is blocked
  // before it reaches the page's navigation hook.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

}  // namespace yarro
