// SPDX-License-Identifier: MIT
#include "tools/gatewayd/wire_text.h"

#include "platform/text_codec.h"

namespace yarro::gatewayd {

std::string WireText(const std::string& utf8) {
  std::string gbk = Utf8ToGbk(utf8);
  // The cut counts bytes, not characters.
  if (gbk.size() > kMaxWireText) gbk.resize(kMaxWireText);
  return gbk;
}

void AppendText(std::vector<std::uint8_t>& body, const std::string& text) {
  // The length is capped at 255 so it fits in the one byte pushed first; a 300-byte text sends 255
  // followed by its first 255 bytes.
  const std::size_t n = text.size() < kMaxWireText ? text.size() : kMaxWireText;
  body.push_back(static_cast<std::uint8_t>(n));
  body.insert(body.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

}  // namespace yarro::gatewayd
