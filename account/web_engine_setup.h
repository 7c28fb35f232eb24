// SPDX-License-Identifier: MIT
#pragma once

namespace yarro {

// What the web engine needs before the application object is made, in one
// place for the client, the tests and the gallery: the "app" scheme (so that
// a page's "app:" navigations reach the panes) and one GL context shared by
// every browser. Call it in main() before QApplication.
//
// The engine's sandbox stays on: only the tests, the gallery and the demo,
// which run as root here, turn it off with QTWEBENGINE_DISABLE_SANDBOX=1 and
// QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu --no-sandbox" in their own
// environment.
void PrepareWebEngine();

}  // namespace yarro
