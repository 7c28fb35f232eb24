// SPDX-License-Identifier: MIT
#pragma once

namespace yarro {

// The client's hard exit, for every end that is not the normal end of the
// main window (forced sign-out, the answer to a sign-out): closes the
// history file, releases the packet channel, waits kTerminateWaitMs, removes
// the main window's tray icon and ends the process with code 0 through the
// exit hook. Under a test's hook it returns: return right after it.
inline constexpr int kTerminateWaitMs = 1000;
void TerminateClient();

}  // namespace yarro
