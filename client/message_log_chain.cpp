// SPDX-License-Identifier: MIT
#include "client/message_log_chain.h"

#include <limits>

namespace yarro {
namespace {

// Offsets in the header and in links are 32-bit, so no record may end past this.
constexpr std::uint64_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

}  // namespace

// Example: a count of 3 with a last offset of 18 fails, since later records must lie beyond the
// first; a last offset of 74 in an 80-byte file fails too, as its 8-byte record header would end
// at 82.
bool HeaderIsSound(const LogHeader& header, std::uint64_t fileSize) {
  if (fileSize < kLogHeaderSize) return false;
  if (header.count == 0) return header.firstOffset == 0 && header.lastOffset == 0;
  if (header.firstOffset != kFirstRecordOffset) return false;
  if (header.count == 1 ? header.lastOffset != kFirstRecordOffset : header.lastOffset <= kFirstRecordOffset) {
    return false;
  }
  return std::uint64_t{header.lastOffset} + kRecordHeaderSize <= fileSize;
}

// The walk steps by data lengths, not by the stored links, so one wrong link neither stops nor
// misleads it; it stops at the first record that is unreadable, has an unsound length or runs past
// the file or the offset limit.
ChainCheck WalkChain(LogReader& reader, const LogHeader& header) {
  ChainCheck check;
  std::uint64_t offset = kFirstRecordOffset;
  std::uint32_t previousLength = 0;
  for (std::uint32_t index = 1; index <= header.count; ++index) {
    std::uint8_t raw[kRecordHeaderSize];
    if (!reader.Read(offset, sizeof raw, raw)) break;
    const RecordHeader record = DecodeRecordHeader(raw);
    if (!DataLengthIsSound(record.length)) break;
    const std::uint64_t end = offset + kRecordHeaderSize + record.length;
    if (end > reader.Size() || end > kMaxOffset) break;

    // A record's link is judged only once the next record proves good, so the last good record's
    // link is left to ChainMatchesHeader and MendChain, which want it to be 0.
    if (check.goodCount > 0 && check.lastGoodLink != LinkToNext(previousLength)) {
      check.linkFixes.push_back({check.lastGoodOffset, LinkToNext(previousLength)});
    }
    ++check.goodCount;
    check.lastGoodOffset = static_cast<std::uint32_t>(offset);
    check.lastGoodLink = record.link;
    check.goodEnd = end;
    previousLength = record.length;
    offset = end;
  }
  return check;
}

bool ChainMatchesHeader(const ChainCheck& check, const LogHeader& header, std::uint64_t fileSize) {
  // Any bytes after the last good record make goodEnd differ from the size and so call for
  // mending.
  if (check.goodCount != header.count || check.goodEnd != fileSize) return false;
  if (header.count == 0) return true;  // HeaderIsSound: both offsets are 0
  return check.lastGoodOffset == header.lastOffset && check.lastGoodLink == 0 && check.linkFixes.empty();
}

bool MendChain(LogFile& file, const ChainCheck& check, LogHeader& header) {
  std::uint8_t link[4];
  if (check.goodCount > 0 && check.lastGoodLink != 0) {
    WriteLittle32(0, link);
    if (!file.WriteAt(check.lastGoodOffset, link, sizeof link)) return false;
  }
  for (const ChainCheck::LinkFix& fix : check.linkFixes) {
    WriteLittle32(fix.link, link);
    if (!file.WriteAt(fix.offset, link, sizeof link)) return false;
  }
  // The links are on the disk before the header that counts them.
  if (!file.Sync()) return false;

  LogHeader mended = header;
  mended.count = check.goodCount;
  // With no good record the header returns to the empty form HeaderIsSound accepts, and goodEnd,
  // still 18, cuts the file down to the header.
  mended.firstOffset = check.goodCount > 0 ? kFirstRecordOffset : 0;
  mended.lastOffset = check.goodCount > 0 ? check.lastGoodOffset : 0;
  std::uint8_t raw[kLogHeaderSize];
  EncodeLogHeader(mended, raw);
  if (!file.WriteAt(0, raw, sizeof raw) || !file.Sync()) return false;
  header = mended;

  // Cut last: until the header is mended, it may name an offset in the part
  // that goes, and a header pointing past the end would count as damaged.
  return file.Truncate(check.goodEnd) && file.Sync();
}

}  // namespace yarro
