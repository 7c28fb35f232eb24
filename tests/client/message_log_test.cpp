// SPDX-License-Identifier: MIT
#include "client/message_log.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "client/damaged_log.h"
#include "protocol/cipher.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Two accounts sharing one file; kAccount has upper-case letters, so the lower-cased key can be
// checked.
constexpr char kAccount[] = "Alice_01";
constexpr char kOtherAccount[] = "bob_2024";

// What a test expects a record to hold, compared with MessageRecord by the operator below.
struct Message {
  SystemTime time;
  std::string title;
  std::string content;
  std::string link;
};

// Compares every time field, day of week and milliseconds included, and all three texts byte for
// byte.
bool operator==(const MessageRecord& record, const Message& message) {
  const SystemTime& a = record.time;
  const SystemTime& b = message.time;
  return a.year == b.year && a.month == b.month && a.dayOfWeek == b.dayOfWeek && a.day == b.day &&
         a.hour == b.hour && a.minute == b.minute && a.second == b.second && a.milliseconds == b.milliseconds &&
         record.title == message.title && record.content == message.content && record.link == message.link;
}

// Spreads n over every field so that messages differ. For example, n = 5 gives year 2026, month 6,
// day of week 5, day 6, 05:05:35 and 185 ms.
SystemTime TimeOf(std::uint16_t n) {
  return {static_cast<std::uint16_t>(2024 + n % 3), static_cast<std::uint16_t>(1 + n % 12),
          static_cast<std::uint16_t>(n % 7),        static_cast<std::uint16_t>(1 + n % 28),
          static_cast<std::uint16_t>(n % 24),       static_cast<std::uint16_t>(n % 60),
          static_cast<std::uint16_t>((n * 7) % 60), static_cast<std::uint16_t>((n * 37) % 1000)};
}

// "系统消息 n" and "网吧 ..." in GBK, with a link on every other message.
Message MessageNo(std::uint16_t n) {
  // The content grows by 20 x's per step of n % 5 (n = 3 adds 60), so records differ in length;
  // only even n get a link.
  const std::string number = std::to_string(n);
  return {TimeOf(n), "\xcf\xb5\xcd\xb3\xcf\xfb\xcf\xa2 " + number,
          "\xcd\xf8\xb0\xc9 content " + number + std::string(n % 5 * 20, 'x'),
          n % 2 == 0 ? "http://portal.example/" + number : ""};
}

// Passes a Message's fields to MessageLog::Append.
bool Append(MessageLog& log, const Message& m) { return log.Append(m.time, m.title, m.content, m.link); }

// Builds the value from the highest byte down, so the bytes 12 00 00 00 at at give 18.
std::uint32_t Le32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// Writes the lowest byte first, the same order Le32 reads.
void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Two bytes, low byte first, from decrypted plain bytes.
std::uint16_t Le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// rfind with position 0 can only match at the start, so this keeps the files whose names begin
// with the damaged-copy prefix.
std::vector<std::filesystem::path> DamagedFiles(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind("message.log.damaged-", 0) == 0) found.push_back(entry.path());
  }
  return found;
}

// Permission bits only, or 0 when the file cannot be stat'ed.
unsigned ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 0777;
}

// Reopens the file under `account` and checks that Read(i) for every i, and
// ReadAll, give exactly `expected` (Read(i) is nullopt for other accounts'
// records, which ReadAll leaves out).
void ExpectReadsBack(const std::filesystem::path& path, const std::vector<Message>& expected,
                     const char* account = kAccount) {
  MessageLog log;
  ASSERT_TRUE(log.Open(path, account));
  std::vector<MessageRecord> read;
  // Indices run from 1 to Count; other accounts' records give nullopt and are skipped, so read
  // holds only this account's messages.
  for (std::uint32_t i = 1; i <= log.Count(); ++i) {
    if (auto record = log.Read(i)) read.push_back(*record);
  }
  ASSERT_EQ(read.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(read[i] == expected[i]) << "message " << i;
  // ReadAll must give the same list in the same order.
  const std::vector<MessageRecord> all = log.ReadAll();
  ASSERT_EQ(all.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_TRUE(all[i] == expected[i]) << "message " << i;
}

// Opens under kAccount, appends all messages and closes before reading the bytes. It returns the
// file's bytes, so it uses EXPECT, because ASSERT only works in functions returning void.
std::string WriteMessages(const std::filesystem::path& path, const std::vector<Message>& messages) {
  MessageLog log;
  EXPECT_TRUE(log.Open(path, kAccount));
  for (const Message& m : messages) EXPECT_TRUE(Append(log, m));
  log.Close();
  return ReadFile(path);
}

// --- The file's layout ---

TEST(MessageLogFormatTest, NewFileIsMarkAndSixteenZerosWithMode0600) {
  TempDir dir;
  const mode_t oldMask = ::umask(0);  // the mode must not depend on the umask
  MessageLog log;
  const bool opened = log.Open(dir / "message.log", kAccount);
  ::umask(oldMask);
  ASSERT_TRUE(opened);
  // An 18-byte header: a 2-byte mark and 16 zero bytes, meaning a count of 0 and no record
  // offsets.
  EXPECT_EQ(ReadFile(dir / "message.log"), std::string("\x01\x04", 2) + std::string(16, '\0'));
  EXPECT_EQ(ModeOf(dir / "message.log"), 0600u);
  EXPECT_EQ(log.Count(), 0u);
  // With no records there is nothing at index 1.
  EXPECT_FALSE(log.Read(1));
}

TEST(MessageLogFormatTest, FileOfAnEarlierVersionIsNarrowedTo0600) {
  TempDir dir;
  // A valid empty header with the wider mode an older file may have; Open narrows it to 0600 and
  // does not treat it as damage.
  WriteFile(dir / "message.log", std::string("\x01\x04", 2) + std::string(16, '\0'));
  std::filesystem::permissions(dir / "message.log", std::filesystem::perms(0644));
  MessageLog log;
  ASSERT_TRUE(log.Open(dir / "message.log", kAccount));
  EXPECT_EQ(ModeOf(dir / "message.log"), 0600u);
}

// The header holds the count at byte 6, the first record's offset at 10 and the last record's at
// 14. Each record has a 4-byte link, a 4-byte length n and n enciphered bytes.
TEST(MessageLogFormatTest, OffsetsAndLinksOfTheFirstTwoRecords) {
  TempDir dir;
  MessageLog log;
  ASSERT_TRUE(log.Open(dir / "message.log", kAccount));
  ASSERT_TRUE(Append(log, MessageNo(1)));
  std::string bytes = ReadFile(dir / "message.log");
  EXPECT_EQ(Le32(bytes, 6), 1u);
  EXPECT_EQ(Le32(bytes, 10), 18u);
  EXPECT_EQ(Le32(bytes, 14), 18u);
  EXPECT_EQ(Le32(bytes, 18), 0u);  // the last record's link
  const std::uint32_t n1 = Le32(bytes, 22);
  // Header 18 plus the 8-byte record prefix plus n1: a single record ends the file.
  EXPECT_EQ(bytes.size(), 18u + 8 + n1);

  ASSERT_TRUE(Append(log, MessageNo(2)));
  bytes = ReadFile(dir / "message.log");
  EXPECT_EQ(Le32(bytes, 6), 2u);
  EXPECT_EQ(Le32(bytes, 10), 18u);
  // The header's last offset moves to the second record, just past the first.
  EXPECT_EQ(Le32(bytes, 14), 18u + 8 + n1);
  // The first record's link is the distance to the next record (8 + n1), not an absolute offset.
  EXPECT_EQ(Le32(bytes, 18), 8u + n1);
  // The new last record's link is 0, marking the end of the chain.
  EXPECT_EQ(Le32(bytes, 18 + 8 + n1), 0u);
  EXPECT_EQ(bytes.size(), 18u + 8 + n1 + 8 + Le32(bytes, 18 + 8 + n1 + 4));
}

// Decrypts the single record by hand and checks its plain layout: 2 zero bytes, eight 16-bit time
// fields, three 4-byte offsets, then the three texts, each ending in NUL.
TEST(MessageLogFormatTest, RecordIsThePlainFormEncipheredUnderTheLowerCasedAccount) {
  TempDir dir;
  const Message m = {TimeOf(5), "Title \xcf\xb5\xcd\xb3", "Body", "http://a.example/x"};
  const std::string bytes = WriteMessages(dir / "message.log", {m});
  const std::uint32_t n = Le32(bytes, 22);
  // Plain size is 30 fixed bytes plus three NULs plus the texts: here 10 + 4 + 18 + 33 = 65 bytes
  // before enciphering.
  ASSERT_EQ(n, CipherOutputLength(m.title.size() + m.content.size() + m.link.size() + 33));
  ASSERT_EQ(bytes.size(), 18u + 8 + n);

  // The key is the lower-cased account name in 16 bytes, padded with zeros.
  std::uint8_t key[16] = {};
  std::memcpy(key, "alice_01", 8);
  std::vector<std::uint8_t> plain(n);
  std::size_t length = plain.size();
  // The enciphered bytes start at 26: 18 of header plus the record's 8-byte prefix.
  ASSERT_TRUE(CipherDecrypt(reinterpret_cast<const std::uint8_t*>(bytes.data() + 26), n, key, plain.data(), length));
  const std::size_t x = m.title.size(), y = m.content.size(), z = m.link.size();
  ASSERT_EQ(length, x + y + z + 33);
  plain.resize(length);

  EXPECT_EQ(plain[0], 0);
  EXPECT_EQ(plain[1], 0);
  const std::uint16_t time[8] = {m.time.year, m.time.month,  m.time.dayOfWeek, m.time.day,
                                 m.time.hour, m.time.minute, m.time.second,    m.time.milliseconds};
  // Time fields are at 2 through 17, low byte first, in SystemTime's order.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(Le16(plain, 2 + 2 * i), time[i]) << "time field " << i;
  const std::string text(plain.begin(), plain.end());
  // The offsets count from the start of the plain bytes: the title at 30, each later text just
  // past the previous one's NUL.
  EXPECT_EQ(Le32(text, 18), 30u);
  EXPECT_EQ(Le32(text, 22), 30u + x + 1);
  EXPECT_EQ(Le32(text, 26), 30u + x + 1 + y + 1);
  EXPECT_EQ(text.substr(30), m.title + '\0' + m.content + '\0' + m.link + '\0');
}

// --- Reading back ---

TEST(MessageLogReadTest, MessagesComeBackInOrderAfterReopening) {
  TempDir dir;
  const auto path = dir / "message.log";
  std::vector<Message> messages;
  for (std::uint16_t n = 1; n <= 7; ++n) messages.push_back(MessageNo(n));
  // A title of the greatest kept length, with empty content and link.
  messages.push_back({TimeOf(8), std::string(255, 't'), "", ""});  // the longest text, empty ones
  WriteMessages(path, messages);
  ExpectReadsBack(path, messages);

  MessageLog log;
  ASSERT_TRUE(log.Open(path, kAccount));
  // Backwards and out of range: the cursor starts again from the first record.
  ASSERT_TRUE(log.Read(6));
  auto third = log.Read(3);
  ASSERT_TRUE(third);
  EXPECT_TRUE(*third == messages[2]);
  // Indices 0 and Count() + 1 are both out of range.
  EXPECT_FALSE(log.Read(0));
  EXPECT_FALSE(log.Read(log.Count() + 1));

  // From the image, and after an append that the image does not hold.
  ASSERT_TRUE(log.LoadImage());
  auto fifth = log.Read(5);
  ASSERT_TRUE(fifth);
  EXPECT_TRUE(*fifth == messages[4]);
  messages.push_back(MessageNo(9));
  ASSERT_TRUE(Append(log, messages.back()));
  auto last = log.Read(log.Count());
  ASSERT_TRUE(last);
  EXPECT_TRUE(*last == messages.back());
  log.Close();
  // Reopening shows the appended record reached the file.
  ExpectReadsBack(path, messages);
}

// Each text is cut to its first 255 bytes: 300, 256 and 1000 all become 255.
TEST(MessageLogReadTest, TextsLongerThan255BytesAreCut) {
  TempDir dir;
  MessageLog log;
  ASSERT_TRUE(log.Open(dir / "message.log", kAccount));
  ASSERT_TRUE(log.Append(TimeOf(1), std::string(300, 'a'), std::string(256, 'b'), std::string(1000, 'c')));
  auto record = log.Read(1);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->title, std::string(255, 'a'));
  EXPECT_EQ(record->content, std::string(255, 'b'));
  EXPECT_EQ(record->link, std::string(255, 'c'));
}

// Odd n are appended under kAccount and even n under kOtherAccount, each through a new Open of the
// same file, so the records interleave. Each account reads back only its own.
TEST(MessageLogReadTest, AnotherAccountsRecordsAreSkipped) {
  TempDir dir;
  const auto path = dir / "message.log";
  std::vector<Message> mine, theirs;
  for (std::uint16_t n = 1; n <= 6; ++n) {
    const bool isMine = n % 2 == 1;
    MessageLog log;
    ASSERT_TRUE(log.Open(path, isMine ? kAccount : kOtherAccount));
    (isMine ? mine : theirs).push_back(MessageNo(n));
    ASSERT_TRUE(Append(log, MessageNo(n)));
  }
  ExpectReadsBack(path, mine, kAccount);
  ExpectReadsBack(path, mine, "ALICE_01");  // the key is the lower-cased name
  ExpectReadsBack(path, theirs, kOtherAccount);
}

// A log that is not open refuses Append and LoadImage, counts 0 and reads nothing. A second Open
// is refused while the first stays open.
TEST(MessageLogReadTest, OpenIsRefusedTwiceAndNothingWorksWhenClosed) {
  TempDir dir;
  MessageLog log;
  EXPECT_FALSE(log.IsOpen());
  EXPECT_FALSE(Append(log, MessageNo(1)));
  EXPECT_EQ(log.Count(), 0u);
  EXPECT_FALSE(log.Read(1));
  EXPECT_FALSE(log.LoadImage());
  ASSERT_TRUE(log.Open(dir / "message.log", kAccount));
  EXPECT_FALSE(log.Open(dir / "message.log", kAccount));
  EXPECT_TRUE(log.IsOpen());
}

// With the home moved into the temporary directory, DefaultPath is message.log directly inside it,
// and Open makes the missing directory.
TEST(MessageLogReadTest, DefaultPathIsInYarroHomeWhichIsMadeWhenMissing) {
  TempDir dir;
  test::ScopedHome home(dir / "home");
  EXPECT_EQ(MessageLog::DefaultPath(), (dir / "home" / "message.log").string());
  MessageLog log;
  ASSERT_TRUE(log.Open(MessageLog::DefaultPath(), kAccount));
  EXPECT_TRUE(std::filesystem::exists(dir / "home" / "message.log"));
}

// Second may reach 60 for a leap second; day of week runs 0 to 6.
TEST(MessageLogReadTest, LocalTimeNowHasEveryField) {
  const SystemTime now = LocalTimeNow();
  EXPECT_GE(now.year, 2000);
  EXPECT_TRUE(now.month >= 1 && now.month <= 12);
  EXPECT_TRUE(now.day >= 1 && now.day <= 31);
  EXPECT_LE(now.dayOfWeek, 6);
  EXPECT_LE(now.hour, 23);
  EXPECT_LE(now.minute, 59);
  EXPECT_LE(now.second, 60);
  EXPECT_LE(now.milliseconds, 999);
}

// --- An append cut short by a crash ---

// Three messages stored, and the bytes of the same file after a fourth.
struct CrashFixture {
  // Three messages, then a fourth appended by a new Open of the same file, so before and after
  // differ only in the header, the third record's link and the new record at the end.
  std::vector<Message> stored = {MessageNo(1), MessageNo(2), MessageNo(3)};
  std::string before;  // after three appends
  std::string after;   // after the fourth
  std::uint32_t lastOffset = 0;

  CrashFixture() {
    TempDir dir;
    before = WriteMessages(dir / "message.log", stored);
    after = WriteMessages(dir / "message.log", {MessageNo(4)});
    // The third record's offset, read from the header's last-record field; its first 4 bytes are
    // the link the fourth append changes.
    lastOffset = Le32(before, 14);
  }
};

// Opens a crash state, expects every earlier message and no damaged copy,
// then appends and reads everything back after reopening.
void ExpectRecovers(const std::string& crashed, const std::vector<Message>& kept) {
  // Each crash state gets a fresh directory, so damaged copies from one state cannot count for
  // another.
  TempDir dir;
  const auto path = dir / "message.log";
  WriteFile(path, crashed);
  {
    MessageLog log;
    ASSERT_TRUE(log.Open(path, kAccount));
    // Recovery keeps exactly the whole records before the cut.
    ASSERT_EQ(log.Count(), kept.size());
    // A new append after recovery must link up and read back after reopening.
    ASSERT_TRUE(Append(log, MessageNo(50)));
  }
  std::vector<Message> expected = kept;
  expected.push_back(MessageNo(50));
  ExpectReadsBack(path, expected);
  EXPECT_TRUE(DamagedFiles(dir.path()).empty()) << "a cut-short append is not damage";
}

// Cuts after at every length from before's size to after's full size. Each cut is tried with the
// third record's link already pointing at the new record and with it still 0.
TEST(MessageLogCrashTest, AppendCutShortAtEveryByteOfTheNewRecord) {
  const CrashFixture f;
  for (std::size_t size = f.before.size(); size <= f.after.size(); ++size) {
    for (const bool linkWritten : {false, true}) {
      SCOPED_TRACE("file cut at " + std::to_string(size) + (linkWritten ? ", link written" : ", link not written"));
      // The header is still the one of three records: it goes to the disk last.
      std::string crashed = f.after.substr(0, size);
      // The first 18 bytes, the header, go back to the three-record one.
      crashed.replace(0, 18, f.before.substr(0, 18));
      // Puts back the link as it was before the fourth append.
      if (!linkWritten) crashed.replace(f.lastOffset, 4, f.before.substr(f.lastOffset, 4));
      ExpectRecovers(crashed, f.stored);
    }
  }
}

TEST(MessageLogCrashTest, LinkWrittenBeforeItsRecordExists) {
  // The order of writes that points the last record at the end of the file
  // before the new record is there: a crash leaves the link and nothing more.
  const CrashFixture f;
  std::string crashed = f.before;
  // Points the third record's link just past its own end, 8 + its length, where no record exists.
  PutLe32(crashed, f.lastOffset, 8 + Le32(crashed, f.lastOffset + 4));
  ExpectRecovers(crashed, f.stored);
}

TEST(MessageLogCrashTest, HeaderOnTheDiskBeforeTheLink) {
  // The disk may keep the header's page and lose the link's: four counted,
  // the third record still marked last. The fourth record is whole, so it stays.
  const CrashFixture f;
  std::string crashed = f.after;
  // A 0 link marks the third record last although the header counts four.
  PutLe32(crashed, f.lastOffset, 0);
  std::vector<Message> kept = f.stored;
  kept.push_back(MessageNo(4));
  ExpectRecovers(crashed, kept);
}

TEST(MessageLogCrashTest, FailedAppendLeavesTheFileAsItWas) {
  // The file system refuses to grow the file 20 bytes into the new record
  // (a full disk behaves the same): the append fails and takes back what it
  // wrote, so no link ever points at a record that is not there.
  TempDir dir;
  const auto path = dir / "message.log";
  const std::string before = WriteMessages(path, {MessageNo(1), MessageNo(2), MessageNo(3)});
  MessageLog log;
  ASSERT_TRUE(log.Open(path, kAccount));

  // RLIMIT_FSIZE caps the file at 20 bytes past its current size. SIGXFSZ is ignored so the
  // over-limit write fails with an error instead of ending the process. Both are put back straight
  // after the append.
  rlimit oldLimit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
  rlimit limit = oldLimit;
  limit.rlim_cur = before.size() + 20;
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const bool appended = Append(log, MessageNo(4));
  ::setrlimit(RLIMIT_FSIZE, &oldLimit);
  ::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(appended);
  // The file's bytes are exactly those of before the failed append.
  EXPECT_EQ(ReadFile(path), before);
  // The next append works, so the log's own state was also put back.
  ASSERT_TRUE(Append(log, MessageNo(5)));
  log.Close();
  ExpectReadsBack(path, {MessageNo(1), MessageNo(2), MessageNo(3), MessageNo(5)});
}

// --- Damaged files ---

struct DamageCase {
  // Case name, used as the test's name.
  const char* name = "";
  // Changes the bytes of a good three-message file.
  std::function<void(std::string&)> damage;
  // 0 when the header itself is rejected.
  std::size_t kept = 0;  // messages of the three still in the log
};

// Lets gtest print a case by its name.
void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

// Offsets of the records in a file of three.
std::size_t RecordOffset(const std::string& bytes, int record) {
  // Records start at 18, and each spans 8 + its length, so record 2 starts at 18 + 8 + n1.
  std::size_t offset = 18;
  for (int i = 1; i < record; ++i) offset += 8 + Le32(bytes, offset + 4);
  return offset;
}

// The first six cases break the header, so nothing is kept. A broken length keeps the records
// before it, and a count above the chain keeps the three that are linked.
const DamageCase kDamageCases[] = {
    {"EmptyFile", [](std::string& b) { b.clear(); }, 0},
    {"HeaderCutShort", [](std::string& b) { b.resize(10); }, 0},
    {"WrongMark", [](std::string& b) { b[1] = 0x05; }, 0},
    {"LastOffsetPastTheEnd", [](std::string& b) { PutLe32(b, 14, static_cast<std::uint32_t>(b.size() + 100)); }, 0},
    {"CountZeroWithOffsets", [](std::string& b) { PutLe32(b, 6, 0); }, 0},
    {"FirstOffsetNot18", [](std::string& b) { PutLe32(b, 10, 26); }, 0},
    {"RecordLengthPastTheEnd", [](std::string& b) { PutLe32(b, RecordOffset(b, 2) + 4, 0x7ffffff0); }, 1},
    {"RecordLengthAboveTheLargestRecord",
     [](std::string& b) {
       const std::size_t third = RecordOffset(b, 3);
       // Pads the third record's body with x's to 816 bytes, so its length stays inside the file
       // and only its size is wrong.
       b.resize(third + 8 + 816, 'x');
       PutLe32(b, third + 4, 816);
     },
     2},
    {"CountLargerThanTheChain", [](std::string& b) { PutLe32(b, 6, 5); }, 3},
};

class MessageLogDamageTest : public testing::TestWithParam<DamageCase> {};

// The damaged bytes are kept aside unchanged in one file of mode 0600, and the log starts again
// with the messages that were whole.
TEST_P(MessageLogDamageTest, OldBytesAreKeptAsideAndNewMessagesStored) {
  TempDir dir;
  const auto path = dir / "message.log";
  const std::vector<Message> stored = {MessageNo(1), MessageNo(2), MessageNo(3)};
  std::string damaged = WriteMessages(path, stored);
  GetParam().damage(damaged);
  WriteFile(path, damaged);

  {
    MessageLog log;
    ASSERT_TRUE(log.Open(path, kAccount));
    EXPECT_EQ(log.Count(), GetParam().kept);
    ASSERT_TRUE(Append(log, MessageNo(60)));
  }
  // The first kept messages, in order, followed by the new one.
  std::vector<Message> expected(stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(GetParam().kept));
  expected.push_back(MessageNo(60));
  ExpectReadsBack(path, expected);

  const auto aside = DamagedFiles(dir.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), damaged);
  EXPECT_EQ(ModeOf(aside[0]), 0600u);
}

INSTANTIATE_TEST_SUITE_P(Files, MessageLogDamageTest, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& row) { return row.param.name; });

// The name is the path, ".damaged-" and the date and time as YYYYMMDD-HHMMSS. Day of week and
// milliseconds are left out, so {2024, 3, 2, 5, 7, 8, 9, 10} gives 20240305-070809. A nonzero
// third argument adds "-n".
TEST(MessageLogDamagedFileTest, DamagedNamesTakenAlreadyGetANumber) {
  const SystemTime time = {2024, 3, 2, 5, 7, 8, 9, 10};
  EXPECT_EQ(DamagedLogName("/h/message.log", time, 0), "/h/message.log.damaged-20240305-070809");
  EXPECT_EQ(DamagedLogName("/h/message.log", time, 2), "/h/message.log.damaged-20240305-070809-2");

  TempDir dir;
  const auto path = dir / "message.log";
  // Three damaged files within one second or not: three distinct names.
  for (int i = 0; i < 3; ++i) {
    // A file that is not a log, so each Open moves it aside and starts a new one.
    WriteFile(path, "garbage " + std::to_string(i));
    MessageLog log;
    ASSERT_TRUE(log.Open(path, kAccount));
  }
  std::vector<std::string> kept;
  for (const auto& file : DamagedFiles(dir.path())) kept.push_back(ReadFile(file));
  // Directory order is not fixed, so the contents are sorted before comparing.
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, (std::vector<std::string>{"garbage 0", "garbage 1", "garbage 2"}));
}

// Sets each byte of a good three-message file to 0xff in turn. Open always succeeds, never counts
// more than three, and an append can always be read back as the last record.
TEST(MessageLogDamagedFileTest, EveryByteSetToFFNeverBreaksTheLog) {
  TempDir source;
  const std::string good = WriteMessages(source / "message.log", {MessageNo(1), MessageNo(2), MessageNo(3)});
  for (std::size_t at = 0; at < good.size(); ++at) {
    SCOPED_TRACE("byte " + std::to_string(at));
    std::string damaged = good;
    damaged[at] = static_cast<char>(0xff);
    TempDir dir;
    WriteFile(dir / "message.log", damaged);
    MessageLog log;
    ASSERT_TRUE(log.Open(dir / "message.log", kAccount));
    EXPECT_LE(log.Count(), 3u);
    EXPECT_LE(log.ReadAll().size(), 3u);
    ASSERT_TRUE(Append(log, MessageNo(70)));
    auto last = log.Read(log.Count());
    ASSERT_TRUE(last);
    EXPECT_TRUE(*last == MessageNo(70));
  }
}

}  // namespace
}  // namespace yarro
