// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <QUrl>

#include "platform/ui/string_table.h"

namespace yarro {

class GatewaySession;

// The portal addresses of the string table are paths; the portal's base URL
// (built in, YARRO_PORTAL_URL overriding it) goes in front of them.
std::string PortalAddress(std::string_view path);

// `address` with its "%s" replaced by the session parameters
//   sep + "key=" + K + "&user=" + A
// where sep is "?" when the address has no "?" and "&" otherwise, K is the
// first 8 bytes of `channelKey` up to its first zero byte, and A is the
// account. Nothing is escaped. Only the first "%s" is replaced and every
// other character stays as it is; an address without "%s" comes back
// unchanged. The result is bytes, as the key is.
std::string WithSessionParameters(std::string_view address, const std::uint8_t channelKey[16],
                                  std::string_view account);

// The portal address of string `stringId` of `strings` with the session
// parameters of `session` (its channel's current key and its account):
//   AppendSessionParameters(106, session)  ->  base + "/gateway/index.shtml?key=...&user=..."
//   AppendSessionParameters(108, session)  ->  base + "/gateway/help.shtml"
std::string AppendSessionParameters(int stringId, GatewaySession& session,
                                    const StringTable& strings = ProgramStrings());

// An address as the browser takes it: bytes outside printable ASCII are
// percent-encoded, everything else is kept.
QUrl AddressToUrl(const std::string& address);

}  // namespace yarro
