// SPDX-License-Identifier: MIT
#include "client/message_record_codec.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "client/message_log_layout.h"

namespace yarro {
namespace {

// Offsets in the plain form.
constexpr std::size_t kTimeOffset = 2;
// The three offset fields follow the two zero bytes and the 16 bytes of time, so texts start at
// 30.
constexpr std::size_t kTitleOffsetField = 18;
constexpr std::size_t kContentOffsetField = 22;
constexpr std::size_t kLinkOffsetField = 26;

// Eight fields of 2 bytes each fill the 16 bytes of time, in the order TakeTime reads them back.
void PutTime(const SystemTime& time, std::uint8_t* p) {
  const std::uint16_t fields[] = {time.year,   time.month,  time.dayOfWeek, time.day,
                                  time.hour,   time.minute, time.second,    time.milliseconds};
  for (std::uint16_t field : fields) {
    WriteLittle16(field, p);
    p += 2;
  }
}

SystemTime TakeTime(const std::uint8_t* p) {
  SystemTime time;
  time.year = ReadLittle16(p);
  time.month = ReadLittle16(p + 2);
  time.dayOfWeek = ReadLittle16(p + 4);
  time.day = ReadLittle16(p + 6);
  time.hour = ReadLittle16(p + 8);
  time.minute = ReadLittle16(p + 10);
  time.second = ReadLittle16(p + 12);
  time.milliseconds = ReadLittle16(p + 14);
  return time;
}

// The NUL-terminated text whose offset is stored at `field`.
std::optional<std::string> TakeText(const std::uint8_t* plain, std::size_t length, std::size_t field) {
  const std::uint32_t offset = ReadLittle32(plain + field);
  // An offset below 30 would point into the fixed part, and one at or past the end leaves no room
  // for a NUL.
  if (offset < kPlainFixedSize || offset >= length) return std::nullopt;
  // The search is bounded by the bytes left, so it never goes past the plain form.
  const void* end = std::memchr(plain + offset, 0, length - offset);
  if (end == nullptr) return std::nullopt;
  const auto size = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - (plain + offset));
  // Texts longer than 255 bytes are refused, as EncodePlainRecord never writes one.
  if (size > kMaxTextBytes) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(plain + offset), size);
}

}  // namespace

// Only ASCII A to Z are lowered; other bytes stay as they are. Example: "Ab1" gives the bytes of
// "ab1" and then 13 zeros, and a name longer than 16 is cut to its first 16 bytes.
MessageKey MessageKeyFor(std::string_view account) {
  MessageKey key{};
  const std::size_t size = std::min(account.size(), key.size());
  for (std::size_t i = 0; i < size; ++i) {
    const char c = account[i];
    key[i] = static_cast<std::uint8_t>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return key;
}

std::string_view CutText(std::string_view text) { return text.substr(0, kMaxTextBytes); }

std::vector<std::uint8_t> EncodePlainRecord(const SystemTime& time, std::string_view title,
                                            std::string_view content, std::string_view link) {
  title = CutText(title);
  content = CutText(content);
  link = CutText(link);
  // The buffer starts zero-filled, so the two leading bytes and every text's NUL need no write.
  // Example: title "Hi" with empty content and link gives 35 bytes, with the texts at 30, 33 and
  // 34.
  std::vector<std::uint8_t> plain(title.size() + content.size() + link.size() + kMinPlainLength, 0);
  PutTime(time, plain.data() + kTimeOffset);
  std::size_t offset = kPlainFixedSize;
  const std::size_t fields[] = {kTitleOffsetField, kContentOffsetField, kLinkOffsetField};
  const std::string_view texts[] = {title, content, link};
  for (std::size_t i = 0; i < 3; ++i) {
    WriteLittle32(static_cast<std::uint32_t>(offset), plain.data() + fields[i]);
    std::memcpy(plain.data() + offset, texts[i].data(), texts[i].size());
    offset += texts[i].size() + 1;  // the NUL is already there
  }
  return plain;
}

std::optional<MessageRecord> DecodePlainRecord(const std::uint8_t* plain, std::size_t length) {
  // Each text is found through its own offset, so the decoder does not require the texts to lie in
  // order or apart.
  if (length < kMinPlainLength || length > kMaxPlainLength) return std::nullopt;
  auto title = TakeText(plain, length, kTitleOffsetField);
  auto content = TakeText(plain, length, kContentOffsetField);
  auto link = TakeText(plain, length, kLinkOffsetField);
  if (!title || !content || !link) return std::nullopt;
  MessageRecord record;
  record.time = TakeTime(plain + kTimeOffset);
  record.title = std::move(*title);
  record.content = std::move(*content);
  record.link = std::move(*link);
  return record;
}

}  // namespace yarro
