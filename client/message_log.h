// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace yarro {

// The local time at which the client received a message, as the history
// file keeps it: eight unsigned 16-bit values.
struct SystemTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t dayOfWeek = 0;  // 0 = Sunday
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
};

// The local time now.
SystemTime LocalTimeNow();

// One system message as the client keeps it. Texts are GBK bytes, at most
// 255 each.
struct MessageRecord {
  SystemTime time;
  std::string title;
  std::string content;
  std::string link;
};

// The history file "message.log" in YARRO_HOME: one file for every account
// of the machine, each record enciphered with the packet cipher under the
// lower-cased account name zero-filled to 16 bytes (records of another
// account do not decipher and are skipped). See message_log.cpp for the
// layout and for how a cut-short or damaged file is recovered.
class MessageLog {
 public:
  static constexpr std::size_t kHeaderSize = 18;

  MessageLog() = default;
  ~MessageLog();
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  // $YARRO_HOME/message.log.
  static std::string DefaultPath();

  // False when already open or when no usable file can be had.
  bool Open(const std::string& path, std::string_view account);
  bool IsOpen() const;
  void Close();

  // Appends one record and flushes it to the disk; false when not open or
  // the write failed.
  bool Append(const SystemTime& time, std::string_view title, std::string_view content, std::string_view link);

  // The header's record count; 0 when not open.
  std::uint32_t Count() const;

  // Record `index` (1-based), read on from the cursor; nullopt when out of
  // range, damaged, or written under another account.
  std::optional<MessageRecord> Read(std::uint32_t index);

  // While an image is loaded, Read takes the records from memory.
  bool LoadImage();
  void FreeImage();

 private:
  struct State;
  State* state_ = nullptr;
};

}  // namespace yarro
