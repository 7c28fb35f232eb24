// SPDX-License-Identifier: MIT
#include <functional>
#include <ostream>
#include <string>

#include "tests/updater/zip/extract_fixture.h"

namespace yarro::test {
namespace {

using Descriptor = FixtureEntry::Descriptor;

// A stored 14-byte entry and a deflated 3000-byte one, 3014 declared bytes in all, which the
// size-bound test relies on.
FixtureArchive TwoEntries() {
  FixtureArchive fixture;
  fixture.entries.push_back({.name = "a.txt", .data = "stored content", .method = 0});
  fixture.entries.push_back({.name = "dir/b.txt", .data = std::string(3000, 'b')});
  return fixture;
}

// rfind gives the last match, which for the central signature is the second entry's header. It
// throws if the signature is absent, so a broken fixture fails loudly instead of patching at npos.
std::size_t Find(const std::string& bytes, const char* signature) {
  const std::size_t at = bytes.rfind(std::string(signature, 4));
  if (at == std::string::npos) throw std::runtime_error("signature not in fixture");
  return at;
}

std::size_t FirstCentralHeader(const std::string& bytes) { return bytes.find(std::string("PK\x01\x02", 4)); }

// Writes `value` little-endian over `width` bytes, as ZIP fields are stored: 0x1234 with width 2
// becomes 0x34, 0x12.
void Patch(std::string& bytes, std::size_t at, std::uint32_t value, int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

struct DamageCase {
  const char* label;
  std::function<std::string()> make;
  // The cause the resulting ZipError must carry.
  int cause;
};

// Test names show the row's label rather than its bytes.
void PrintTo(const DamageCase& row, std::ostream* out) { *out << row.label; }

// The fixture is taken by value, so each row damages its own copy.
std::string Patched(FixtureArchive fixture, const std::function<void(std::string&)>& damage) {
  std::string bytes = fixture.Bytes();
  damage(bytes);
  return bytes;
}

// Row order only sets test names; each row builds its own bytes when run.
const DamageCase kDamages[] = {
    {"EmptyFile", [] { return std::string(); }, 18},
    {"NotAnArchive", [] { return NoiseBytes(100'000); }, 18},
    {"Method12", [] {
       FixtureArchive f;
       f.entries.push_back({.name = "a", .data = "bzip2 data", .method = 12});
       return f.Bytes();
     }, 10},
    {"DiskNumberOne", [] {
       FixtureArchive f = TwoEntries();
       f.diskNumber = 1;
       return f.Bytes();
     }, 10},
    {"LocalFlagsDiffer", [] {
       FixtureArchive f = TwoEntries();
       f.entries[1].localFlags = 0x0002;
       return f.Bytes();
     }, 10},
    {"LocalSizeDiffers", [] {
       FixtureArchive f = TwoEntries();
       f.entries[0].centralUncompressed = 15;
       return f.Bytes();
     }, 10},
    {"StoredSizesDiffer", [] {
       FixtureArchive f = TwoEntries();
       f.entries[0].descriptor = Descriptor::kWithSignature;
       f.entries[0].centralUncompressed = 1'000'000;
       return f.Bytes();
     }, 10},
    {"CentralSignatureWrong", [] {
       return Patched(TwoEntries(), [](std::string& b) { b[Find(b, "PK\x01\x02")] = 'X'; });
     }, 10},
    {"EntryCountBeyondDirectory", [] {
       return Patched(TwoEntries(), [](std::string& b) {
         // Offsets 8 and 10 of the end record hold the entry count on this disk and in total;
         // 65,535 entries cannot fit the two-entry directory.
         Patch(b, Find(b, "PK\x05\x06") + 8, 65535, 2);
         Patch(b, Find(b, "PK\x05\x06") + 10, 65535, 2);
       });
     }, 10},
    {"DirectorySizeZeroWithEntries", [] {
       // Offset 12 of the end record is the directory's size.
       return Patched(TwoEntries(), [](std::string& b) { Patch(b, Find(b, "PK\x05\x06") + 12, 0, 4); });
     }, 10},
    {"DirectoryBeyondRecord", [] {
       // Offset 16 of the end record is the directory's start.
       return Patched(TwoEntries(), [](std::string& b) { Patch(b, Find(b, "PK\x05\x06") + 16, 0xFFFFFF00u, 4); });
     }, 10},
    {"CommentBeyondFile", [] {
       // Offset 20 of the end record is the comment length, here 500 with no comment bytes after
       // it.
       return Patched(TwoEntries(), [](std::string& b) { Patch(b, Find(b, "PK\x05\x06") + 20, 500, 2); });
     }, 10},
    {"NameBeyondDirectory", [] {
       // Offset 28 of a central header is the name length.
       return Patched(TwoEntries(), [](std::string& b) { Patch(b, Find(b, "PK\x01\x02") + 28, 60000, 2); });
     }, 10},
    {"LocalHeaderBeyondFile", [] {
       // Offset 42 of a central header is the local header's position, here on the first entry.
       return Patched(TwoEntries(), [](std::string& b) { Patch(b, FirstCentralHeader(b) + 42, 0x7FFFFFFF, 4); });
     }, 10},
    {"CompressedSizeBeyondFile", [] {
       FixtureArchive f = TwoEntries();
       f.entries[1].descriptor = Descriptor::kWithSignature;
       // Offset 20 of a central header is the compressed size. With a descriptor, the local header
       // holds no size to contradict it first.
       return Patched(f, [](std::string& b) { Patch(b, Find(b, "PK\x01\x02") + 20, 0xFFFFFFF0u, 4); });
     }, 10},
    {"EntriesShareTheirData", [] { return SharedDataArchive(40); }, 10},
    {"SecondEntryInsideTheFirst", [] {
       return Patched(TwoEntries(), [](std::string& b) {
         // The second central header points at the first local record.
         Patch(b, Find(b, "PK\x01\x02") + 42, 0, 4);
       });
     }, 10},
    {"DeflateDataCorrupt", [] {
       FixtureArchive f;
       f.entries.push_back({.name = "a", .data = std::string(5000, 'a')});
       // First data byte 0xFF: a final block of the reserved type 3.
       return Patched(f, [](std::string& b) { b[30 + 1] = static_cast<char>(0xFF); });
     }, 6},
};

class DamagedArchiveTest : public ExtractTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedArchiveTest, RaisesItsCause) {
  WriteFile(archive(), GetParam().make());
  try {
    ExtractArchive(archive(), target());
    FAIL() << "no ZipError";
  } catch (const ZipError& error) {
    // The error must name the archive it came from as well as its cause.
    EXPECT_EQ(error.cause(), GetParam().cause);
    EXPECT_EQ(error.archive(), archive());
  }
}

INSTANTIATE_TEST_SUITE_P(Archives, DamagedArchiveTest, ::testing::ValuesIn(kDamages),
                         [](const auto& row) { return std::string(row.param.label); });

TEST_F(ExtractTest, DamageFoundInTheDirectoryWritesNothing) {
  FixtureArchive fixture = TwoEntries();
  fixture.diskNumber = 1;
  // Disk-number damage is found while reading the directory, before any entry is written.
  EXPECT_EQ(CauseOf(fixture), 10);
  EXPECT_TRUE(TargetTree().empty());
}

// Entries whose data overlaps would multiply what a small archive writes
// (40 entries over one 1 MiB stream): refused before anything is written.
TEST_F(ExtractTest, SharedDataWritesNothing) {
  WriteFile(archive(), SharedDataArchive(40));
  EXPECT_THROW(ExtractArchive(archive(), target()), ZipError);
  EXPECT_TRUE(TargetTree().empty());
}

// The declared sizes together must stay under the bound the caller gives.
TEST_F(ExtractTest, DeclaredSizesBeyondTheBoundWriteNothing) {
  WriteFile(archive(), TwoEntries().Bytes());
  try {
    ExtractArchive(archive(), target(), /*largestTotalBytes=*/3000);
    FAIL() << "no ZipError";
  } catch (const ZipError& error) {
    EXPECT_EQ(error.cause(), ZipCauseFromErrorNumber(kZipTooLarge));
  }
  EXPECT_TRUE(TargetTree().empty());
  EXPECT_TRUE(ExtractArchive(archive(), target(), /*largestTotalBytes=*/3014).complete);
}

// Cutting the archive anywhere loses (part of) the end record.
TEST_F(ExtractTest, EveryTruncationIsAZipError) {
  FixtureArchive fixture = TwoEntries();
  fixture.entries[1].descriptor = Descriptor::kWithoutSignature;
  const std::string bytes = fixture.Bytes();
  // Every proper prefix is tried, from the empty file up to one byte short.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    WriteFile(archive(), bytes.substr(0, length));
    EXPECT_THROW(ExtractArchive(archive(), target()), ZipError) << "length " << length;
  }
}

// Any one damaged byte gives a result or a ZipError, and nothing lands
// outside the target directory.
TEST_F(ExtractTest, EveryFlippedByteIsHandled) {
  FixtureArchive fixture = TwoEntries();
  // A Unix mode on the first entry lets flipped bytes also reach the mode handling.
  fixture.entries[0].madeBy = UnixMadeBy();
  fixture.entries[0].externalAttributes = UnixAttributes(0100644);
  const std::string bytes = fixture.Bytes();
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    for (const int mask : {0x01, 0x80, 0xFF}) {
      std::string damaged = bytes;
      damaged[at] = static_cast<char>(damaged[at] ^ mask);
      WriteFile(archive(), damaged);
      try {
        ExtractArchive(archive(), target());
      } catch (const ZipError&) {
      }
      // Clearing the target each round keeps one round's files from masking the next. The final
      // listing shows nothing was written beside the archive.
      std::filesystem::remove_all(target());
    }
  }
  std::set<std::string> left;
  for (const auto& item : std::filesystem::directory_iterator(temp_.path())) left.insert(item.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{"archive.zip"}));
}

}  // namespace
}  // namespace yarro::test
