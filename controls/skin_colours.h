// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <cstdint>

namespace yarro {

// Colours of the skin are written as the system writes colour values,
// 0x00BBGGRR: blue in the high byte.
constexpr QRgb FromColorRef(std::uint32_t bgr) {
  return qRgb(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF), static_cast<int>((bgr >> 16) & 0xFF));
}

}  // namespace yarro
