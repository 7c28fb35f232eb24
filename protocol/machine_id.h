// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/random_source.h"

namespace yarro {

// The machine id: the default value of the settings key "SOFTWARE\Yarro\",
// 20 bytes: a GUID made when the key is first created, then 4 zero bytes
// that nobody reads. The sign-in sends its first 16 bytes.
inline constexpr std::size_t kMachineIdValueSize = 20;
inline constexpr std::size_t kMachineIdSize = 16;
inline constexpr const char* kMachineIdKey = "SOFTWARE\\Yarro\\";

// Fills `id`. On any failure (store not opened, value not stored, value
// missing or not exactly 20 bytes) its first 16 bytes are zero and the
// result is false; a sign-in then still goes out, with a zero id.
bool ReadMachineId(std::uint8_t id[kMachineIdValueSize], RandomSource& random = SystemRandom());

}  // namespace yarro
