// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "client/message_log.h"
#include "protocol/tea.h"

namespace yarro {

using MessageKey = std::array<std::uint8_t, kTeaKeySize>;

// The key of an account's records: its name with ASCII letters lower-cased,
// zero-filled (or cut) to 16 bytes. Accounts are 6 to 16 characters.
MessageKey MessageKeyFor(std::string_view account);

// The first 255 bytes of a text (the most a one-byte length can carry).
std::string_view CutText(std::string_view text);

// The plain form of a record: 0, 0; the time as eight little-endian 16-bit
// values; the offsets of title (30), content and link; then the three texts,
// each NUL-terminated. Texts are cut to 255 bytes first, so the result is
// x + y + z + 33 bytes with x, y, z at most 255.
std::vector<std::uint8_t> EncodePlainRecord(const SystemTime& time, std::string_view title,
                                            std::string_view content, std::string_view link);

// The record a plain form holds; nullopt when its length is outside 33..798,
// a text offset lies outside it, or a text is not NUL-terminated within it
// or is longer than 255 bytes.
std::optional<MessageRecord> DecodePlainRecord(const std::uint8_t* plain, std::size_t length);

}  // namespace yarro
