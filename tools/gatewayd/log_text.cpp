// SPDX-License-Identifier: MIT
#include "tools/gatewayd/log_text.h"

#include <cstdio>

namespace yarro::gatewayd {

std::string EscapeLogText(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Read as unsigned so that bytes above 0x7F count as 128 to 255, not negative where char is
    // signed, and so pick valid kHex digits.
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F || b == '\\') {
      out += "\\x";
      // High nibble, then low: byte 0x1B gives kHex[1] and kHex[11], written as \x1b.
      out += kHex[b >> 4];
      out += kHex[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

void LogLine(const std::string& line) {
  std::fprintf(stderr, "gatewayd: %s\n", EscapeLogText(line).c_str());
  std::fflush(stderr);
}

}  // namespace yarro::gatewayd
