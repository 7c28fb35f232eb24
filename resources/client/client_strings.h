// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/string_table.h"

namespace yarro {

// The client's string table (ids 101 to 186). The portal addresses 106, 108
// and 109 are paths: the portal's base URL goes in front of them.
const StringTable& ClientStrings();

inline constexpr int IDS_PORTAL_START_WITH_SESSION = 106;
inline constexpr int IDS_PORTAL_HELP = 108;
inline constexpr int IDS_PORTAL_NOTICE = 109;

}  // namespace yarro
