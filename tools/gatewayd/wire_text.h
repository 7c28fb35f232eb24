// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace yarro::gatewayd {

// One length byte on the wire.
inline constexpr std::size_t kMaxWireText = 255;

// GBK bytes of a UTF-8 setting or push text, cut to what one length byte holds.
std::string WireText(const std::string& utf8);

// Appends the length byte and the bytes of `text` (at most kMaxWireText).
void AppendText(std::vector<std::uint8_t>& body, const std::string& text);

}  // namespace yarro::gatewayd
