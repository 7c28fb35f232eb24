// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The local time now, with day of the week and milliseconds.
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
// account do not decipher and are skipped). The layout is in
// message_log_layout.h.
//
// An append writes and flushes the new record first, then the link to it
// and the header, so a crash leaves at worst a tail that the next Open cuts
// off. Open walks the records against the file's size and mends a tail
// that does not match the header; when that drops a record the header
// counts, a copy of the file is kept first as
// "message.log.damaged-YYYYMMDD-HHMMSS". A file whose header is damaged is
// moved to that name and a new file started, so nothing stored is lost and
// new messages are still kept.
class MessageLog {
 public:
  static constexpr std::size_t kHeaderSize = 18;

  MessageLog();
  ~MessageLog();
  MessageLog(const MessageLog&) = delete;
  MessageLog& operator=(const MessageLog&) = delete;

  // $YARRO_HOME/message.log.
  static std::string DefaultPath();

  // False when already open or when no usable file can be had. A missing
  // file is made (mode 0600, before anything is written).
  bool Open(const std::string& path, std::string_view account);
  bool IsOpen() const;
  void Close();

  // Appends one record and flushes it to the disk; false when not open or
  // the write failed (the file is then left as before). Texts longer than
  // 255 bytes are cut to 255.
  bool Append(const SystemTime& time, std::string_view title, std::string_view content, std::string_view link);

  // The header's record count; 0 when not open.
  std::uint32_t Count() const;

  // Record `index` (1-based), read on from the cursor; nullopt when out of
  // range, damaged, or written under another account.
  std::optional<MessageRecord> Read(std::uint32_t index);

  // Reads the whole file into memory once; while that image is loaded,
  // Read takes the records from it. False when not open or the image cannot
  // be had (Read then reads from the file). An Append drops the image.
  bool LoadImage();
  void FreeImage();

  // Every record of this account, oldest first, from one read of the whole
  // file (the history page's load). Records that do not decipher are left
  // out.
  std::vector<MessageRecord> ReadAll();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace yarro
