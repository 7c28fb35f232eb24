// SPDX-License-Identifier: MIT
#pragma once

namespace yarro {

// Whether the machine has a network connection: some interface other than
// loopback is up and has an IPv4 or IPv6 address. YARRO_ONLINE=0 or 1
// overrides the answer (tests, and machines whose link the check misjudges).
bool IsConnected();

}  // namespace yarro
