// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include "client/log_file.h"
#include "client/log_reader.h"
#include "client/message_log_layout.h"

namespace yarro {

// Whether a header can start a chain in a file of `fileSize` bytes: count 0
// with both offsets 0, or a first offset of 18 and a last offset with room
// for a record header before the end (18 again when there is one record,
// beyond it when there are more). A header that fails this cannot be
// mended from the records: the file is moved aside.
bool HeaderIsSound(const LogHeader& header, std::uint64_t fileSize);

// What walking the header's count of records from offset 18 found. A
// record is good when its header and data lie within the file and its data
// length is one the cipher can produce; the walk goes by data lengths (a
// link can only be 0 or 8 + length), stops at the first record that is not
// good, and never deciphers: another account's records are as good as ours.
struct ChainCheck {
  std::uint32_t goodCount = 0;
  std::uint32_t lastGoodOffset = 0;   // 0 when goodCount is 0
  std::uint32_t lastGoodLink = 0;     // the link the last good record carries
  std::uint64_t goodEnd = kFirstRecordOffset;  // end of the last good record
  struct LinkFix {
    std::uint32_t offset = 0;
    std::uint32_t link = 0;
  };
  // Good records before the last good one whose link does not lead on.
  std::vector<LinkFix> linkFixes;
};

ChainCheck WalkChain(LogReader& reader, const LogHeader& header);

// True when the file is exactly what the header says: every counted record
// good and linked, the last one at the header's last offset with link 0,
// and nothing after it.
bool ChainMatchesHeader(const ChainCheck& check, const LogHeader& header, std::uint64_t fileSize);

// Makes file and header agree with the walk: clears the last good record's
// link and mends the links before it, writes the header (count, first and
// last offset), then cuts the file after the last good record, flushing
// after each step. A crash on the way leaves a file that the next open
// mends the same way. False when a write failed.
bool MendChain(LogFile& file, const ChainCheck& check, LogHeader& header);

}  // namespace yarro
