// SPDX-License-Identifier: MIT
#include "account/web_engine_setup.h"

#include <QCoreApplication>

#include "account/app_scheme.h"

namespace yarro {

void PrepareWebEngine() {
  RegisterAppScheme();
  // Qt only honours this attribute if it is set before the application object is constructed.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

}  // namespace yarro
