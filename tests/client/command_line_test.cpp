// SPDX-License-Identifier: MIT
// The "-relogin ACCOUNT HASH" triple: how it is matched, which triple wins,
// and which triples are skipped whole.
#include "client/command_line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

namespace yarro {
namespace {

// Two 32-digit hex hashes, that is 16 bytes each, which differ so the tests can tell which triple
// won.
constexpr char kHash[] = "00112233445566778899aabbccddeeff";
constexpr char kOtherHash[] = "f0e1d2c3b4a5968778695a4b3c2d1e0f";

std::string Upper(std::string text) {
  // Each char is cast to unsigned char first, because std::toupper is undefined for negative
  // values other than EOF.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Renders the 16 hash bytes as 32 lower-case hex digits. pair holds two digits plus the
// terminating zero that snprintf writes.
std::string HexOf(const ReloginRequest& request) {
  std::string hex;
  char pair[3] = {};
  for (const std::uint8_t byte : request.hash) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

struct Row {
  const char* name = "";
  std::vector<std::string> arguments;  // after the program's own name
  std::optional<std::string> inputLine;  // what standard input holds for "-"
  bool requested = false;
  std::string account;  // expected when requested
  std::string hash;     // expected when requested, lower-case hex
};

class ReloginTripleTest : public ::testing::TestWithParam<Row> {};

// The program's own name is put in front, as in argv. The input callback hands back the row's line
// and is consulted only for "-".
TEST_P(ReloginTripleTest, ReadsTheTriple) {
  const Row& row = GetParam();
  std::vector<std::string> arguments = {"/opt/yarro/YarroNetBar"};
  arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
  const ReloginRequest request = ParseCommandLine(arguments, [&row] { return row.inputLine; });
  ASSERT_EQ(request.requested, row.requested);
  if (row.requested) {
    EXPECT_EQ(std::string(request.account), row.account);
    EXPECT_EQ(HexOf(request), row.hash);
  } else {
    // Nothing of a skipped triple is left behind.
    EXPECT_EQ(request.account[0], '\0');
    EXPECT_EQ(HexOf(request), std::string(32, '0'));
  }
  // Whether or not a triple was accepted, the account buffer ends with a zero in its last slot.
  EXPECT_EQ(request.account[ReloginRequest::kAccountSize - 1], '\0');
}

// From the rows: the word matches in any case, and the last well-formed triple wins. An account
// needs 6 to 16 ASCII letters, digits or underscores. A hash must come to exactly 32 hex digits
// once blanks and every 0x or 0X are removed, even those inside a group. For example
// "8899aa0xbbccdd" becomes "8899aabbccdd". 200 trailing blanks are still rejected.
const Row kRows[] = {
    {"LowerCase", {"-relogin", "cafe_01", kHash}, {}, true, "cafe_01", kHash},
    {"CapitalsAndUpperCaseHashGiveTheSameValues",
     {"unrelated", "-RELOGIN", "cafe_01", Upper(kHash)}, {}, true, "cafe_01", kHash},
    {"MixedCaseWord", {"-ReLogin", "cafe_01", kHash}, {}, true, "cafe_01", kHash},
    {"OneArgumentOnlyIsNotRequested", {"-relogin", "cafe_01"}, {}, false, "", ""},
    {"TwoTriplesLastWins",
     {"-relogin", "first_1", kHash, "-relogin", "second_2", kOtherHash}, {}, true, "second_2", kOtherHash},
    {"TwoTriplesSecondMissingOneArgumentKeepsTheFirst",
     {"-relogin", "first_1", kHash, "-relogin", "second_2"}, {}, true, "first_1", kHash},
    // A malformed later triple is skipped whole: the earlier one stays as
    // it was, never mixed with the later account.
    {"MalformedLaterTripleKeepsTheEarlierWhole",
     {"-relogin", "first_1", kHash, "-relogin", "second_2", "00112233"}, {}, true, "first_1", kHash},
    {"MalformedEarlierTripleThenGood",
     {"-relogin", "cafe-01", kHash, "-relogin", "second_2", kOtherHash}, {}, true, "second_2", kOtherHash},
    {"Hash31Digits", {"-relogin", "cafe_01", std::string(kHash).substr(1)}, {}, false, "", ""},
    {"Hash33Digits", {"-relogin", "cafe_01", std::string(kHash) + "0"}, {}, false, "", ""},
    {"HashNotHex", {"-relogin", "cafe_01", "0011223344556677889900aabbccddeg"}, {}, false, "", ""},
    {"HashWithSignIsNotHex", {"-relogin", "cafe_01", "+0112233445566778899aabbccddeeff"}, {}, false, "", ""},
    {"PrefixesAndBlanksRemoved",
     {"-relogin", "cafe_01", "0x00 0x11\t0X22 33 0x44556677 8899aa0xbbccdd 0Xeeff"}, {}, true, "cafe_01", kHash},
    {"LongTextOfBlanksIsNotAHash", {"-relogin", "cafe_01", std::string(kHash) + std::string(200, ' ')}, {},
     false, "", ""},
    {"Account16Characters", {"-relogin", "abcdefghij_12345", kHash}, {}, true, "abcdefghij_12345", kHash},
    {"Account17Characters", {"-relogin", "abcdefghij_123456", kHash}, {}, false, "", ""},
    {"Account5Characters", {"-relogin", "cafe1", kHash}, {}, false, "", ""},
    {"AccountWithHyphen", {"-relogin", "cafe-01", kHash}, {}, false, "", ""},
    {"AccountNotAscii", {"-relogin", "网吧账号abc", kHash}, {}, false, "", ""},
    {"HashFromInputGoodLine", {"-relogin", "cafe_01", "-"}, std::string(Upper(kHash)), true, "cafe_01", kHash},
    {"HashFromInputBadLine", {"-relogin", "cafe_01", "-"}, std::string("not a hash"), false, "", ""},
    {"HashFromInputNothingRead", {"-relogin", "cafe_01", "-"}, std::nullopt, false, "", ""},
};

// Each instance is named after row.name, so the names have to be unique and valid as test names.
INSTANTIATE_TEST_SUITE_P(CommandLine, ReloginTripleTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& row) { return std::string(row.param.name); });

// Standard input is read once, and that line serves every "-" triple. Both triples therefore see
// kOtherHash, and the later account, second_2, wins.
TEST(ReloginInputTest, StandardInputIsReadOnceForEveryDashTriple) {
  int reads = 0;
  const auto request = ParseCommandLine(
      {"YarroNetBar", "-relogin", "first_1", "-", "-relogin", "second_2", "-"}, [&reads] {
        ++reads;
        return std::optional<std::string>(kOtherHash);
      });
  EXPECT_EQ(reads, 1);
  ASSERT_TRUE(request.requested);
  EXPECT_EQ(std::string(request.account), "second_2");
  EXPECT_EQ(HexOf(request), kOtherHash);
}

// A "-" that is not the hash of a -relogin triple does not count, so the reader is never called.
TEST(ReloginInputTest, StandardInputIsNotReadWithoutADashTriple) {
  int reads = 0;
  ParseCommandLine({"YarroNetBar", "-", "-relogin", "cafe_01", kHash}, [&reads] {
    ++reads;
    return std::optional<std::string>();
  });
  EXPECT_EQ(reads, 0);
}

// One line from a pipe, as the restart writes it.
struct LineRow {
  const char* name = "";
  std::string written;
  // When this is false, the write end stays open during the read, so no end of file arrives and
  // the reader must give up on its own.
  bool closeAfter = true;  // the writer closes its end after writing
  std::optional<std::string> expected;
};

class BoundedLineTest : public ::testing::TestWithParam<LineRow> {};

TEST_P(BoundedLineTest, ReadsOneBoundedLine) {
  const LineRow& row = GetParam();
  int pipeEnds[2];
  // O_CLOEXEC keeps both ends from leaking into any process started during the test.
  ASSERT_EQ(::pipe2(pipeEnds, O_CLOEXEC), 0);
  ASSERT_EQ(::write(pipeEnds[1], row.written.data(), row.written.size()),
            static_cast<ssize_t>(row.written.size()));
  if (row.closeAfter) ::close(pipeEnds[1]);
  EXPECT_EQ(ReadBoundedLine(pipeEnds[0], kHashLineLimitBytes, 200), row.expected);
  ::close(pipeEnds[0]);
  // Closed only after the read, so that ReadBoundedLine never sees end of file in the timing-out
  // rows.
  if (!row.closeAfter) ::close(pipeEnds[1]);
}

// A line ends at "\n" or "\r\n", and anything after the first line is ignored. An empty line
// counts as nothing read. A line is only taken if it is shorter than kHashLineLimitBytes: limit
// minus 1 characters pass, and limit characters fail.
const LineRow kLineRows[] = {
    {"LineWithNewline", std::string(kHash) + "\nmore", true, std::string(kHash)},
    {"LineWithCarriageReturn", std::string(kHash) + "\r\n", true, std::string(kHash)},
    {"LastLineWithoutLineEnd", kHash, true, std::string(kHash)},
    {"NothingWrittenAndClosed", "", true, std::nullopt},
    {"EmptyLine", "\n", true, std::nullopt},
    {"NothingWrittenAndLeftOpenTimesOut", "", false, std::nullopt},
    {"PartLineLeftOpenTimesOut", "0011", false, std::nullopt},
    {"LongerThanTheLimitIsNotTaken", std::string(kHashLineLimitBytes, 'a') + "\n", true, std::nullopt},
    {"JustUnderTheLimit", std::string(kHashLineLimitBytes - 1, 'a') + "\n", true,
     std::string(kHashLineLimitBytes - 1, 'a')},
};

INSTANTIATE_TEST_SUITE_P(CommandLine, BoundedLineTest, ::testing::ValuesIn(kLineRows),
                         [](const ::testing::TestParamInfo<LineRow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace yarro
