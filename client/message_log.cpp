// SPDX-License-Identifier: MIT
#include "client/message_log.h"

#include <time.h>

#include <limits>
#include <utility>

#include "client/damaged_log.h"
#include "client/log_file.h"
#include "client/log_reader.h"
#include "client/message_log_chain.h"
#include "client/message_log_layout.h"
#include "client/message_record_codec.h"
#include "platform/builtin_settings.h"
#include "protocol/cipher.h"

namespace yarro {
namespace {

// The cursor's index before the first read: higher than any record's, so
// that the first read starts from the first record.
constexpr std::uint32_t kNoCursor = std::numeric_limits<std::uint32_t>::max();

// Offsets in the file are 32-bit, so it cannot grow past 4 GiB.
constexpr std::uint64_t kMaxFileSize = std::numeric_limits<std::uint32_t>::max();

// The history page loads the file into memory at once; a file past this
// (about 800,000 messages of the largest size) is read through the window
// instead.
constexpr std::uint64_t kMaxImageBytes = 256 * 1024 * 1024;

}  // namespace

// The seconds and the milliseconds come from the same clock_gettime reading, so the millisecond
// part always belongs to the second that localtime_r converts; localtime_r fills a caller's struct
// instead of a shared one.
SystemTime LocalTimeNow() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  SystemTime time;
  // tm_year counts years after 1900 and tm_mon counts months from 0, hence the two offsets; the
  // other fields are taken as they are.
  time.year = static_cast<std::uint16_t>(local.tm_year + 1900);
  time.month = static_cast<std::uint16_t>(local.tm_mon + 1);
  time.dayOfWeek = static_cast<std::uint16_t>(local.tm_wday);
  time.day = static_cast<std::uint16_t>(local.tm_mday);
  time.hour = static_cast<std::uint16_t>(local.tm_hour);
  time.minute = static_cast<std::uint16_t>(local.tm_min);
  time.second = static_cast<std::uint16_t>(local.tm_sec);
  // Nanoseconds are below 1,000,000,000, so this is at most 999 and fits the 16-bit field.
  time.milliseconds = static_cast<std::uint16_t>(now.tv_nsec / 1000000);
  return time;
}

// A MessageLog holds a State only once OpenOrCreate has succeeded, so every method that finds
// state_ set can rely on the file, the header and the reader's size agreeing with one another.
struct MessageLog::State {
  std::string path;
  MessageKey key{};
  LogFile file;
  LogHeader header;
  LogReader reader;
  // The cursor names the record whose header starts at cursorOffset; Read walks on from it, so
  // reading indexes in order costs one step each instead of a walk from the start.
  std::uint32_t cursorIndex = kNoCursor;
  std::uint32_t cursorOffset = 0;

  bool OpenOrCreate();
  bool CreateFresh();
  bool WriteHeader(const LogHeader& value);
  bool ReadRecordHeader(std::uint32_t offset, RecordHeader& record);
};

// The file is made, given an empty header (count 0, both offsets 0) and synced before the reader
// is attached with a size of exactly the header, which is where Append will put the first record.
bool MessageLog::State::CreateFresh() {
  if (!file.CreateNew(path)) return false;
  header = LogHeader{};
  if (!WriteHeader(header) || !file.Sync()) {
    file.Close();
    return false;
  }
  SyncDirectoryOf(path);
  reader.Attach(&file, kLogHeaderSize);
  return true;
}

// Missing starts a new file, Failed gives up without touching anything, and Opened goes on to
// check the header and then the records behind it.
bool MessageLog::State::OpenOrCreate() {
  switch (file.OpenExisting(path)) {
    case LogFile::OpenResult::kMissing:
      return CreateFresh();
    case LogFile::OpenResult::kFailed:
      return false;
    case LogFile::OpenResult::kOpened:
      break;
  }
  const std::int64_t size = file.QuerySize();
  if (size < 0) return false;
  const auto fileSize = static_cast<std::uint64_t>(size);

  std::uint8_t raw[kLogHeaderSize];
  LogHeader found;
  if (fileSize >= kLogHeaderSize && !file.ReadAt(0, raw, sizeof raw)) return false;  // unreadable, not damaged
  // A file shorter than the header, without the mark, or with a header that fails HeaderIsSound is
  // closed, moved aside and replaced; an empty path back from MoveLogAside counts as failure, and
  // no new file is made then.
  if (fileSize < kLogHeaderSize || !DecodeLogHeader(raw, found) || !HeaderIsSound(found, fileSize)) {
    file.Close();
    return !MoveLogAside(path).empty() && CreateFresh();
  }

  // The reader gets the real file size, so WalkChain bounds every record against the actual end.
  reader.Attach(&file, fileSize);
  const ChainCheck check = WalkChain(reader, found);
  if (!ChainMatchesHeader(check, found, fileSize)) {
    // Dropping records the header counts is damage, not a cut-short append:
    // keep the file as it was before mending it.
    if (check.goodCount < found.count && CopyLogAside(file, fileSize, path).empty()) return false;
    if (!MendChain(file, check, found)) return false;
    // MendChain cut the file at goodEnd, and Append takes the next record's offset from the
    // reader's size, so the reader must shrink with it.
    reader.SetSize(check.goodEnd);
  }
  // The header is kept only after the file was found or made to match it.
  header = found;
  return true;
}

bool MessageLog::State::WriteHeader(const LogHeader& value) {
  std::uint8_t raw[kLogHeaderSize];
  EncodeLogHeader(value, raw);
  return file.WriteAt(0, raw, sizeof raw);
}

// A length that no cipher output can have returns false, so no caller reads more than
// kMaxDataLength bytes into its fixed buffers.
bool MessageLog::State::ReadRecordHeader(std::uint32_t offset, RecordHeader& record) {
  std::uint8_t raw[kRecordHeaderSize];
  if (!reader.Read(offset, sizeof raw, raw)) return false;
  record = DecodeRecordHeader(raw);
  return DataLengthIsSound(record.length);
}

MessageLog::MessageLog() = default;
MessageLog::~MessageLog() { Close(); }

std::string MessageLog::DefaultPath() { return YarroHome() + "/message.log"; }

// The state is built aside and installed only on success, so a failed Open leaves the object
// closed and ready to try again; an open log is left untouched.
bool MessageLog::Open(const std::string& path, std::string_view account) {
  if (state_) return false;
  auto state = std::make_unique<State>();
  state->path = path;
  state->key = MessageKeyFor(account);
  if (!state->OpenOrCreate()) return false;
  state_ = std::move(state);
  return true;
}

bool MessageLog::IsOpen() const { return state_ != nullptr; }

void MessageLog::Close() { state_.reset(); }

bool MessageLog::Append(const SystemTime& time, std::string_view title, std::string_view content,
                        std::string_view link) {
  if (!state_) return false;
  State& s = *state_;
  // Refused because count + 1 would wrap to 0.
  if (s.header.count == std::numeric_limits<std::uint32_t>::max()) return false;

  const std::vector<std::uint8_t> plain = EncodePlainRecord(time, title, content, link);
  // EncodePlainRecord cuts every text to 255 bytes, so the plain form is at most kMaxPlainLength
  // and its ciphertext at most kMaxDataLength; the buffer has room for the record header in front.
  std::uint8_t record[kRecordHeaderSize + kMaxDataLength];
  std::size_t length = 0;
  CipherEncrypt(plain.data(), plain.size(), s.key.data(), record + kRecordHeaderSize, length);
  // Link 0 marks the new record as the last.
  EncodeRecordHeader({0, static_cast<std::uint32_t>(length)}, record);

  // The last record ends where the file ends (Open made sure of it), and
  // with no record the file is the 18-byte header.
  const std::uint64_t offset = s.reader.Size();
  const std::uint64_t end = offset + kRecordHeaderSize + length;
  // Example: with one record of 48 data bytes at offset 18, the new one goes at 74; an end past
  // the 32-bit limit is refused before anything is written.
  if (end > kMaxFileSize) return false;

  const LogHeader before = s.header;
  LogHeader after = before;
  after.count = before.count + 1;
  // Set every time, because an empty log's header carries 0 here.
  after.firstOffset = kFirstRecordOffset;
  after.lastOffset = static_cast<std::uint32_t>(offset);

  // The record is whole on the disk before anything points at it.
  bool written = s.file.WriteAt(offset, record, kRecordHeaderSize + length) && s.file.Sync();
  std::uint8_t linkBytes[4];
  if (written && before.count > 0) {
    // Example: the previous last record at 18 with 48 data bytes gets link 74 - 18 = 56, which is
    // 8 + 48, the value LinkToNext gives and WalkChain and Read expect.
    WriteLittle32(static_cast<std::uint32_t>(offset - before.lastOffset), linkBytes);
    written = s.file.WriteAt(before.lastOffset, linkBytes, sizeof linkBytes);
  }
  written = written && s.WriteHeader(after) && s.file.Sync();
  if (!written) {
    // Put back what was there; what cannot be put back, the next Open mends.
    if (before.count > 0) {
      WriteLittle32(0, linkBytes);
      s.file.WriteAt(before.lastOffset, linkBytes, sizeof linkBytes);
    }
    s.WriteHeader(before);
    // Cutting at the old offset makes the file end again where the last record ends, which the
    // next Append's offset depends on.
    s.file.Truncate(offset);
    s.file.Sync();
    s.reader.SetSize(offset);
    return false;
  }
  // The in-memory header moves on only after the final sync succeeded.
  s.header = after;
  s.reader.SetSize(end);  // also drops an image, which no longer holds the file
  return true;
}

std::uint32_t MessageLog::Count() const { return state_ ? state_->header.count : 0; }

// Example: with the cursor at 3, Read(5) steps twice and Read(2) starts over at record 1 and steps
// once; a link other than 8 + length stops the walk and clears the cursor, so the next Read starts
// from the first record.
std::optional<MessageRecord> MessageLog::Read(std::uint32_t index) {
  if (!state_ || index == 0 || index > state_->header.count) return std::nullopt;
  State& s = *state_;
  if (index < s.cursorIndex) {
    s.cursorIndex = 1;
    s.cursorOffset = s.header.firstOffset;
  }
  RecordHeader record;
  while (s.cursorIndex < index) {
    if (!s.ReadRecordHeader(s.cursorOffset, record) || record.link != LinkToNext(record.length)) {
      s.cursorIndex = kNoCursor;
      return std::nullopt;
    }
    s.cursorOffset += record.link;
    ++s.cursorIndex;
  }
  // The target record's link is not checked, since the last record rightly carries 0.
  if (!s.ReadRecordHeader(s.cursorOffset, record)) return std::nullopt;

  std::uint8_t data[kMaxDataLength];
  if (!s.reader.Read(std::uint64_t{s.cursorOffset} + kRecordHeaderSize, record.length, data)) return std::nullopt;
  std::uint8_t plain[kMaxDataLength];
  // plainLength starts at the buffer's size and is the length handed to DecodePlainRecord after
  // the call.
  std::size_t plainLength = sizeof plain;
  // A record under another account's key fails here; the cursor stays on it, so the next index
  // still reads on from there.
  if (!CipherDecrypt(data, record.length, s.key.data(), plain, plainLength)) return std::nullopt;
  return DecodePlainRecord(plain, plainLength);
}

bool MessageLog::LoadImage() { return state_ && state_->reader.LoadImage(kMaxImageBytes); }

void MessageLog::FreeImage() {
  if (state_) state_->reader.FreeImage();
}

std::vector<MessageRecord> MessageLog::ReadAll() {
  std::vector<MessageRecord> records;
  if (!state_) return records;
  // Only an image loaded here is freed here, so one that a caller loaded earlier outlives the
  // call.
  const bool loadedHere = !state_->reader.HasImage() && LoadImage();
  records.reserve(state_->header.count);
  // Reading the indexes in order moves the cursor one record per call.
  for (std::uint32_t index = 1; index <= state_->header.count; ++index) {
    if (auto record = Read(index)) records.push_back(std::move(*record));
  }
  if (loadedHere) FreeImage();
  return records;
}

}  // namespace yarro
