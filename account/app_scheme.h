// SPDX-License-Identifier: MIT
#pragma once

namespace yarro {

// Makes "app:" a known URL scheme of the web engine, so that a page's
// navigation to "app:..." (a link or a script, any letter case) reaches the
// browser's before-navigate handler, where the panes cancel it. Call it once
// in main(), before the QApplication is made; later calls do nothing.
void RegisterAppScheme();

}  // namespace yarro
