// SPDX-License-Identifier: MIT
#include "account/browser_control.h"

#include <utility>

#include "account/web_engine_browser.h"

namespace yarro {
namespace {

// The factory starts empty on first use, and an empty one makes CreateBrowserControl fall back to
// WebEngineBrowser.
BrowserFactory& CurrentFactory() {
  static BrowserFactory factory;
  return factory;
}

}  // namespace

BrowserControl* CreateBrowserControl(QWidget* parent) {
  if (const BrowserFactory& factory = CurrentFactory()) return factory(parent);
  return new WebEngineBrowser(parent);
}

BrowserFactory SetBrowserFactory(BrowserFactory factory) {
  // std::exchange stores the new factory and hands back the old one for restoring later.
  return std::exchange(CurrentFactory(), std::move(factory));
}

}  // namespace yarro
