// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include <ostream>
#include <string>

#include "tests/updater/zip/extract_fixture.h"
#include "updater/zip/archive_reader.h"
#include "updater/zip/file_attributes.h"

namespace yarro::test {
namespace {

using Descriptor = FixtureEntry::Descriptor;

std::string Text(std::size_t length) {
  std::string out;
  while (out.size() < length) out += "line " + std::to_string(out.size()) + " of compressible text\n";
  out.resize(length);
  return out;
}

// Method 8 is deflate and 0 is stored, as in the ZIP format. Every other field keeps the
// FixtureEntry default.
FixtureEntry Entry(std::string name, std::string data, std::uint16_t method = 8) {
  FixtureEntry entry;
  entry.name = std::move(name);
  entry.data = std::move(data);
  entry.method = method;
  return entry;
}

// Sizes around the output and input buffers.
struct ContentCase {
  const char* label;
  std::uint16_t method;
  std::size_t length;
  // True uses NoiseBytes instead of Text, so deflate cannot shrink the data much.
  bool noise;
};

// Test names show the row's label rather than its bytes.
void PrintTo(const ContentCase& row, std::ostream* out) { *out << row.label; }

// ExtractTest supplies the temporary archive and target paths; each row below runs once against
// them.
class ContentTest : public ExtractTest, public ::testing::WithParamInterface<ContentCase> {};

TEST_P(ContentTest, EntryComesOutByteForByte) {
  const ContentCase& c = GetParam();
  // The expected value is the same string that was zipped, so any lost, repeated or reordered
  // buffer shows up as a mismatch.
  const std::string data = c.noise ? NoiseBytes(c.length) : Text(c.length);
  const ExtractOutcome outcome = Extract({.entries = {Entry("file.bin", data, c.method)}});
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(ReadFile(target() / "file.bin"), data);
}

// The rows cover empty entries of both methods and stored data running past two output buffers.
// They also include deflated data ending exactly at one and at two output-buffer lengths, where
// the last flush happens at a buffer edge.
INSTANTIATE_TEST_SUITE_P(Sizes, ContentTest,
                         ::testing::Values(ContentCase{"StoredEmpty", 0, 0, false},
                                           ContentCase{"StoredSmall", 0, 100, false},
                                           ContentCase{"StoredBeyondBuffers", 0,
                                                       2 * ArchiveReader::kOutputBufferBytes + 100, true},
                                           ContentCase{"DeflatedEmpty", 8, 0, false},
                                           ContentCase{"DeflatedText", 8, 300'000, false},
                                           ContentCase{"DeflatedNoise", 8, 150'000, true},
                                           ContentCase{"DeflatedOneOutputBuffer", 8,
                                                       ArchiveReader::kOutputBufferBytes, false},
                                           ContentCase{"DeflatedTwoOutputBuffers", 8,
                                                       2 * ArchiveReader::kOutputBufferBytes, true}),
                         [](const auto& row) { return std::string(row.param.label); });

TEST_F(ExtractTest, WritesStoredPathsAndDirectories) {
  FixtureEntry directory = Entry("docs/empty/", "", 0);
  // 0x10 is the DOS directory attribute, which marks the entry as a directory alongside its
  // trailing slash.
  directory.externalAttributes = 0x10;
  // The backslash-separated name must come out as nested directories, and the directory entry
  // counts towards the 3 extracted.
  const ExtractOutcome outcome = Extract({.entries = {directory, Entry("update/bin/app", "program"),
                                                      Entry("update\\images\\logo.jpg", "jpeg", 0)}});
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(outcome.extracted, 3u);
  EXPECT_TRUE(std::filesystem::is_directory(target() / "docs/empty"));
  EXPECT_EQ(ReadFile(target() / "update/bin/app"), "program");
  EXPECT_EQ(ReadFile(target() / "update/images/logo.jpg"), "jpeg");
}

// A plain file already sits where the directory entry goes, so creating it fails. The next entry
// must still be written and the outcome still complete.
TEST_F(ExtractTest, DirectoryEntryThatCannotBeMadeDoesNotStopTheLoop) {
  std::filesystem::create_directories(target());
  WriteFile(target() / "taken", "a file where a directory goes");
  FixtureEntry directory = Entry("taken/", "", 0);
  directory.externalAttributes = 0x10;
  const ExtractOutcome outcome = Extract({.entries = {directory, Entry("after", "still written")}});
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(ReadFile(target() / "after"), "still written");
}

TEST_F(ExtractTest, NamesWithoutTheUtf8FlagAreGbk) {
  FixtureEntry gbk = Entry("\xD6\xD0\xCE\xC4.txt", "gbk");  // "中文.txt" in GBK
  // "表" is 0xB1ED; 0x5C as a second byte must not split the name: "乗" is 0x81 0x5C in GBK.
  FixtureEntry gbkBackslash = Entry("\x81\x5C.txt", "second byte 0x5C");
  FixtureEntry utf8 = Entry("\xE6\x9B\xB4\xE6\x96\xB0.txt", "utf8");  // "更新.txt"
  // Bit 0x0800 of the general-purpose flags marks the name as UTF-8, so it is written unchanged.
  // The two names without the flag are converted from GBK.
  utf8.flags = 0x0800;
  EXPECT_TRUE(Extract({.entries = {gbk, gbkBackslash, utf8}}).complete);
  EXPECT_EQ(ReadFile(target() / "\xE4\xB8\xAD\xE6\x96\x87.txt"), "gbk");
  EXPECT_EQ(ReadFile(target() / "\xE4\xB9\x97.txt"), "second byte 0x5C");
  EXPECT_EQ(ReadFile(target() / "\xE6\x9B\xB4\xE6\x96\xB0.txt"), "utf8");
}

// 70,000 noise bytes sit in front of the first local header, and the entry must still be found
// from the end record.
TEST_F(ExtractTest, ArchiveAfterAStubIsRead) {
  FixtureArchive fixture{.entries = {Entry("a.txt", "after the stub")}};
  fixture.stub = NoiseBytes(70'000);
  EXPECT_TRUE(Extract(fixture).complete);
  EXPECT_EQ(ReadFile(target() / "a.txt"), "after the stub");
}

// A 16-bit comment length allows at most 65,535 bytes. With the 22-byte record, that puts the
// record's start 65,557 bytes from the end, the furthest the search must reach.
TEST_F(ExtractTest, LongestCommentIsSearchedThrough) {
  FixtureArchive fixture{.entries = {Entry("a.txt", "x")}};
  fixture.comment = std::string(65'535, 'c');
  EXPECT_TRUE(Extract(fixture).complete);
  EXPECT_EQ(ReadFile(target() / "a.txt"), "x");
}

TEST_F(ExtractTest, EndRecordSplitByASearchSeamIsFound) {
  // The search reads 32,768-byte pieces from the end, overlapping by 3 bytes:
  // with 32,766 bytes after the record's first byte, its signature straddles
  // the first seam.
  for (std::size_t tail : {32'765u, 32'766u, 32'767u, 32'768u}) {
    FixtureArchive fixture{.entries = {Entry("a.txt", "x")}};
    // The tail includes the 22-byte fixed record. For tail 32,766, for example, the comment is
    // 32,744 bytes.
    fixture.comment = std::string(tail - 22, 'c');
    ASSERT_TRUE(Extract(fixture).complete) << tail;
  }
}

TEST_F(ExtractTest, EndRecordTooFarFromTheEndIsNotFound) {
  FixtureArchive fixture{.entries = {Entry("a.txt", "x")}};
  // This gives 65,536 bytes after the record, so the record starts 65,558 bytes from the end. That
  // is one past the longest comment allows, and the archive is refused with cause 18.
  fixture.trailer = std::string(65'557 - 22 + 1, 't');
  EXPECT_EQ(CauseOf(fixture), 18);
  fixture.trailer.pop_back();  // the record now starts exactly 65,557 bytes from the end
  EXPECT_EQ(CauseOf(fixture), -1);
}

// Each test runs once with a signed data descriptor and once with an unsigned one.
class DescriptorTest : public ExtractTest, public ::testing::WithParamInterface<Descriptor> {};

TEST_P(DescriptorTest, IsReadWithOrWithoutSignature) {
  // A large deflated entry comes first, so the stored entry after it is only reached if the first
  // entry's data and descriptor are passed correctly.
  FixtureEntry first = Entry("first", Text(70'000));
  first.descriptor = GetParam();
  FixtureEntry second = Entry("second", "stored", 0);
  second.descriptor = GetParam();
  EXPECT_TRUE(Extract({.entries = {first, second}}).complete);
  EXPECT_EQ(ReadFile(target() / "first"), Text(70'000));
  EXPECT_EQ(ReadFile(target() / "second"), "stored");
}

TEST_P(DescriptorTest, WithOtherSizesThanTheDirectoryIsDamaged) {
  FixtureEntry entry = Entry("first", "content");
  entry.descriptor = GetParam();
  // "content" is 7 bytes, so a descriptor claiming 8 disagrees with the directory and the archive
  // is treated as damaged.
  entry.descriptorUncompressed = 8;
  EXPECT_EQ(CauseOf({.entries = {entry}}), 10);
}

INSTANTIATE_TEST_SUITE_P(Signature, DescriptorTest,
                         ::testing::Values(Descriptor::kWithSignature, Descriptor::kWithoutSignature),
                         [](const auto& row) {
                           return row.param == Descriptor::kWithSignature ? "With" : "Without";
                         });

// The CRC is only known once the data has been written, so a.txt stays on disk. The error then
// ends the loop before b.txt.
TEST_F(ExtractTest, WrongCrcLeavesTheFileAndRaisesCause11) {
  FixtureEntry entry = Entry("a.txt", "content");
  entry.crc = 0x12345678;
  EXPECT_EQ(CauseOf({.entries = {entry, Entry("b.txt", "never reached")}}), 11);
  EXPECT_EQ(ReadFile(target() / "a.txt"), "content");
  EXPECT_FALSE(std::filesystem::exists(target() / "b.txt"));
}

TEST_F(ExtractTest, EncryptedEntryStopsTheLoopAndIsNamed) {
  FixtureEntry locked = Entry("locked.bin", "secret", 0);
  // Bit 0 of the general-purpose flags marks the entry as encrypted.
  locked.flags = 0x0001;
  const ExtractOutcome outcome = Extract({.entries = {Entry("a", "1"), locked, Entry("c", "3")}});
  EXPECT_FALSE(outcome.complete);
  EXPECT_EQ(outcome.stoppedAt, "locked.bin");
  // Only "a" is written; "c" follows the encrypted entry and is never reached.
  EXPECT_EQ(outcome.extracted, 1u);
  EXPECT_EQ(TargetTree(), (std::set<std::string>{"a"}));
}

// Stored and encrypted, the data carries the 12-byte encryption header in
// front of the content, so it is longer than the content: still an entry
// that cannot be read, not damage.
TEST_F(ExtractTest, StoredEncryptedEntryWithItsHeaderStopsTheLoop) {
  FixtureEntry locked = Entry("locked.bin", std::string(12, 'h') + "secret", 0);
  locked.flags = 0x0001;
  locked.descriptor = Descriptor::kWithSignature;
  // Both recorded sizes match "secret" (6 bytes), while the stored data is 18 bytes with the
  // header.
  locked.centralUncompressed = 6;
  locked.descriptorUncompressed = 6;
  const ExtractOutcome outcome = Extract({.entries = {locked, Entry("c", "3")}});
  EXPECT_FALSE(outcome.complete);
  EXPECT_EQ(outcome.stoppedAt, "locked.bin");
  EXPECT_TRUE(TargetTree().empty());
}

TEST_F(ExtractTest, DataShorterThanTheDirectorySaysStopsTheLoop) {
  // The descriptor keeps the local header out of the comparison.
  FixtureEntry entry = Entry("short", Text(1000));
  // With a descriptor, the local header carries no sizes. Only the directory's 2000 and the
  // descriptor's 2000 are set against the 1000 bytes that actually inflate.
  entry.descriptor = Descriptor::kWithSignature;
  entry.centralUncompressed = 2000;
  entry.descriptorUncompressed = 2000;
  const ExtractOutcome outcome = Extract({.entries = {entry, Entry("after", "x")}});
  EXPECT_FALSE(outcome.complete);
  EXPECT_EQ(outcome.stoppedAt, "short");
}

// The data inflates to 100,000 bytes, but the directory says 1000. Writing stops at 1000 bytes,
// and cause 11 is raised.
TEST_F(ExtractTest, DataLongerThanTheDirectorySaysIsNotWritten) {
  FixtureEntry entry = Entry("long", Text(100'000));
  entry.descriptor = Descriptor::kWithSignature;
  entry.centralUncompressed = 1000;
  EXPECT_EQ(CauseOf({.entries = {entry}}), 11);
  EXPECT_EQ(std::filesystem::file_size(target() / "long"), 1000u);
}

TEST_F(ExtractTest, FileTimeIsTheDosTimeAsLocalTime) {
  FixtureEntry entry = Entry("a.txt", "x");
  // DOS dates pack year-1980, month and day into bits 9, 5 and 0, and DOS times pack hour, minute
  // and second/2 into bits 11, 5 and 0. The chosen date is a leap day.
  entry.dosDate = static_cast<std::uint16_t>(((2024 - 1980) << 9) | (2 << 5) | 29);  // 2024-02-29
  entry.dosTime = static_cast<std::uint16_t>((13 << 11) | (45 << 5) | (58 / 2));   // 13:45:58
  ASSERT_TRUE(Extract({.entries = {entry}}).complete);
  std::tm expected{};
  expected.tm_year = 2024 - 1900;
  // tm_mon counts from zero, so 1 is February. tm_isdst -1 lets mktime pick daylight time, so the
  // comparison holds in whatever zone runs the test.
  expected.tm_mon = 1;
  expected.tm_mday = 29;
  expected.tm_hour = 13;
  expected.tm_min = 45;
  expected.tm_sec = 58;
  expected.tm_isdst = -1;
  struct stat info {};
  ASSERT_EQ(::stat((target() / "a.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, std::mktime(&expected));
}

// Mask selects which mode bits are compared, so a row can check only owner bits or only write
// bits.
struct ModeCase {
  const char* label;
  std::uint16_t madeBy;
  std::uint32_t attributes;
  bool directory;
  unsigned mask;      // the bits compared
  unsigned expected;  // their value
};

// Test names show the row's label rather than its bytes.
void PrintTo(const ModeCase& row, std::ostream* out) { *out << row.label; }

class ModeTest : public ExtractTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTest, AttributesBecomeTheMode) {
  const ModeCase& c = GetParam();
  // The entry is stored, and a trailing slash makes it a directory entry.
  FixtureEntry entry = Entry(c.directory ? "it/" : "it", c.directory ? "" : "#!/bin/sh\n", 0);
  entry.madeBy = c.madeBy;
  entry.externalAttributes = c.attributes;
  ASSERT_TRUE(Extract({.entries = {entry}}).complete);
  struct stat info {};
  ASSERT_EQ(::stat((target() / "it").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & c.mask, c.expected) << std::oct << info.st_mode;
}

// In these rows, setuid is dropped, group and other write bits are cleared (0777→0755, 0664→0644),
// and directories keep owner rwx even when the archive gives 0555. Made-by 20 with the DOS
// read-only bit 0x01 clears all write bits; without the bit, the owner can write.
INSTANTIATE_TEST_SUITE_P(
    Attributes, ModeTest,
    ::testing::Values(ModeCase{"UnixExecutable", UnixMadeBy(), UnixAttributes(S_IFREG | 0755), false, 07777, 0755},
                      ModeCase{"UnixPrivate", UnixMadeBy(), UnixAttributes(S_IFREG | 0600), false, 07777, 0600},
                      ModeCase{"UnixSetUidDropped", UnixMadeBy(), UnixAttributes(S_IFREG | 04755), false, 07777, 0755},
                      ModeCase{"UnixReadOnly", UnixMadeBy(), UnixAttributes(S_IFREG | 0444) | 0x01, false, 0777, 0444},
                      ModeCase{"DosReadOnly", 20, 0x21, false, 0222, 0},
                      ModeCase{"DosWritable", 20, 0x20, false, 0200, 0200},
                      ModeCase{"UnixDirectory", UnixMadeBy(), UnixAttributes(S_IFDIR | 0750) | 0x10, true, 0777, 0750},
                      ModeCase{"UnixDirectoryKeepsOwnerAccess", UnixMadeBy(), UnixAttributes(S_IFDIR | 0555) | 0x10,
                               true, 0700, 0700},
                      ModeCase{"DosReadOnlyDirectory", 20, 0x11, true, 0700, 0700},
                      ModeCase{"UnixWorldWritable", UnixMadeBy(), UnixAttributes(S_IFREG | 0777), false, 07777, 0755},
                      ModeCase{"UnixGroupWritable", UnixMadeBy(), UnixAttributes(S_IFREG | 0664), false, 07777, 0644},
                      ModeCase{"UnixWorldWritableDirectory", UnixMadeBy(), UnixAttributes(S_IFDIR | 0777) | 0x10, true,
                               07777, 0755}),
    [](const auto& row) { return std::string(row.param.label); });

// Whatever the process's umask lets through, nothing written gets group or
// others write access: not the files, not the directories made on the way.
TEST_F(ExtractTest, NoSharedWriteAccessUnderAnOpenUmask) {
  // With umask 0, nothing masks the modes, so any missing 022 bits must come from the extractor.
  // The umask is restored before any ASSERT can return early. "sub" is made implicitly on the way
  // to sub/dos.txt.
  const mode_t previous = ::umask(0);
  const ExtractOutcome outcome = Extract({.entries = {Entry("sub/dos.txt", "dos"), Entry("sub/inner/", "")}});
  ::umask(previous);
  ASSERT_TRUE(outcome.complete);
  for (const char* path : {"sub", "sub/dos.txt", "sub/inner"}) {
    struct stat info {};
    ASSERT_EQ(::stat((target() / path).c_str(), &info), 0) << path;
    EXPECT_EQ(info.st_mode & 022, 0u) << path << " " << std::oct << info.st_mode;
  }
}

// Indexes are zero-based. Index 2 is past the last entry, so both info and extraction fail, and
// after Close even index 0 is refused.
TEST_F(ExtractTest, ReaderCountsAndDescribesEntries) {
  FixtureArchive fixture{.entries = {Entry("a.txt", "aaa"), Entry("b/c.txt", "cc", 0)}};
  fixture.comment = "note";
  fixture.WriteTo(archive());
  ArchiveReader reader;
  reader.Open(archive());
  ASSERT_EQ(reader.Count(), 2);
  EXPECT_EQ(reader.comment(), "note");
  ArchiveEntry entry;
  ASSERT_TRUE(reader.GetEntryInfo(1, entry));
  EXPECT_EQ(entry.name, "b/c.txt");
  EXPECT_EQ(entry.method, 0);
  EXPECT_EQ(entry.uncompressedSize, 2u);
  EXPECT_FALSE(reader.GetEntryInfo(2, entry));
  EXPECT_FALSE(reader.ExtractEntry(2, target()));
  reader.Close();
  EXPECT_FALSE(reader.GetEntryInfo(0, entry));
}

// An absent file and a directory path both surface as filesystem_error, not ZipError.
TEST_F(ExtractTest, MissingArchiveIsAFileSystemError) {
  EXPECT_THROW(ExtractArchive(temp_ / "missing.zip", target()), std::filesystem::filesystem_error);
  EXPECT_THROW(ExtractArchive(temp_.path(), target()), std::filesystem::filesystem_error);
}

}  // namespace
}  // namespace yarro::test
