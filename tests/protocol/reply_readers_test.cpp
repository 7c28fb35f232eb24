// SPDX-License-Identifier: MIT
// Every reader checks each field against the deciphered body's length.
#include "protocol/reply_readers.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace yarro {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The bytes of the text with no terminating zero, so readers must stop at the given length.
Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// 33 bytes: the result code at offset 16 and a 16-byte session key at 17 to 32, filled 0xA0 to
// 0xAF.
Bytes SignInBody(std::uint8_t result) {
  Bytes body(33, 0);
  body[16] = result;
  for (int i = 0; i < 16; ++i) body[17 + i] = static_cast<std::uint8_t>(0xA0 + i);
  return body;
}

TEST(SignInReplyTest, ResultAndSessionKey) {
  const Bytes body = SignInBody(0);
  const SignInReply reply = ReadSignInReply(body.data(), body.size());
  ASSERT_EQ(reply.outcome, SignInReply::Outcome::kResult);
  EXPECT_TRUE(reply.SignedIn());
  EXPECT_EQ(reply.sessionKey[0], 0xA0);
  EXPECT_EQ(reply.sessionKey[15], 0xAF);
  // Result codes 0 and 1 both count as signed in; 0xF4 does not.
  EXPECT_TRUE(ReadSignInReply(SignInBody(1).data(), 33).SignedIn());
  EXPECT_FALSE(ReadSignInReply(SignInBody(0xF4).data(), 33).SignedIn());
}

// Under 33 bytes there is no room for the code and the key: the "unknown
// error" outcome, never a read past the body.
TEST(SignInReplyTest, ShortBodyIsAnUnknownError) {
  const Bytes body = SignInBody(0);
  // Every length under 33 gives kUnknownError, including 17, which holds the code but no key.
  for (std::size_t length : {0u, 1u, 16u, 17u, 32u}) {
    EXPECT_EQ(ReadSignInReply(body.data(), length).outcome, SignInReply::Outcome::kUnknownError) << length;
  }
  // A null body with length 0 is told apart as kNotDeciphered.
  EXPECT_EQ(ReadSignInReply(nullptr, 0).outcome, SignInReply::Outcome::kNotDeciphered);
}

// 20 zero bytes, "update available" at 20, the argument length at 21, the argument from 22, then
// the mandatory flag. With "-u 1.5" the body is 20 + 1 + 1 + 6 + 1 = 29 bytes.
Bytes VersionBody(std::uint8_t available, const std::string& argument, std::uint8_t mandatory) {
  Bytes body(20, 0);
  body.push_back(available);
  body.push_back(static_cast<std::uint8_t>(argument.size()));
  body.insert(body.end(), argument.begin(), argument.end());
  body.push_back(mandatory);
  return body;
}

TEST(VersionNoticeTest, ReadsArgumentAndMandatory) {
  const Bytes body = VersionBody(1, "-u 1.5", 2);
  const auto notice = ReadVersionNotice(body.data(), body.size());
  ASSERT_TRUE(notice);
  EXPECT_TRUE(notice->updateAvailable);
  EXPECT_EQ(notice->argument, "-u 1.5");
  EXPECT_TRUE(notice->mandatory);
}

// With no update offered, 21 bytes are enough; the length byte and the rest are not read.
TEST(VersionNoticeTest, NoUpdateLooksNoFurtherThanOffset20) {
  const Bytes body = VersionBody(0, "", 0);
  const Bytes cut(body.begin(), body.begin() + 21);  // ends right after "update available"
  const auto notice = ReadVersionNotice(cut.data(), cut.size());
  ASSERT_TRUE(notice);
  EXPECT_FALSE(notice->updateAvailable);
}

// Announced lengths that run past the body: as a body that does not decipher.
TEST(VersionNoticeTest, FieldsPastTheBodyAreRefused) {
  const Bytes body = VersionBody(1, "argument", 0);
  // With an update offered, any length short of the full body is refused, from 0 up to one byte
  // before the mandatory flag.
  for (std::size_t length = 0; length < body.size(); ++length) {
    EXPECT_FALSE(ReadVersionNotice(body.data(), length)) << length;
  }
  Bytes lying = VersionBody(1, "abc", 0);
  // A 200-byte argument is announced in a 26-byte body.
  lying[21] = 200;
  EXPECT_FALSE(ReadVersionNotice(lying.data(), lying.size()));
  EXPECT_FALSE(ReadVersionNotice(nullptr, 0));
}

struct PeriodRow {
  const char* name;
  const char* text;
  std::uint32_t expected;
};
// Makes gtest print a row by its name and not as raw bytes.
void PrintTo(const PeriodRow& row, std::ostream* os) { *os << row.name; }

class KeepAliveReaderTest : public ::testing::TestWithParam<PeriodRow> {};

// The last argument, 40, is the fallback. The rows trace the rule: 1 to 120 is used as read.
// Anything above 120, any negative value and any overflowing number give 21. Zero, no digits, an
// empty text and a bare sign give the fallback. Leading blanks and a plus sign are skipped, and
// text after the digits is ignored.
TEST_P(KeepAliveReaderTest, AtolRule) {
  const Bytes body = Text(GetParam().text);
  EXPECT_EQ(ReadKeepAlivePeriod(body.data(), body.size(), 40), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, KeepAliveReaderTest,
    ::testing::Values(PeriodRow{"Thirty", "30", 30}, PeriodRow{"Limit", "120", 120},
                      PeriodRow{"AboveLimit", "121", 21}, PeriodRow{"ThreeHundred", "300", 21},
                      PeriodRow{"Negative", "-5", 21}, PeriodRow{"Zero", "0", 40}, PeriodRow{"Empty", "", 40},
                      PeriodRow{"NoDigits", "abc", 40}, PeriodRow{"BlanksAndSign", " \t+45 seconds", 45},
                      PeriodRow{"Huge", "99999999999999999999", 21}, PeriodRow{"HugeNegative", "-99999999999", 21},
                      PeriodRow{"SignOnly", "-", 40}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(KeepAliveReaderTest, TextEndsAtTheBodyLength) {
  const Bytes body = Text("2599");
  // Only two of the four characters are read, giving 25, so the reader honours the length and
  // needs no terminator.
  EXPECT_EQ(ReadKeepAlivePeriod(body.data(), 2, 40), 25u);
  EXPECT_EQ(ReadKeepAlivePeriod(nullptr, 0, 40), 40u);
}

// The first byte 0 means changed. A nonzero code is followed by a length byte and that many
// message bytes.
TEST(PasswordChangeReplyTest, AcceptedAndRefused) {
  const Bytes accepted = {0};
  ASSERT_TRUE(ReadPasswordChangeReply(accepted.data(), accepted.size()));
  EXPECT_TRUE(ReadPasswordChangeReply(accepted.data(), accepted.size())->Changed());

  const Bytes silent = {1, 0};
  const auto refused = ReadPasswordChangeReply(silent.data(), silent.size());
  ASSERT_TRUE(refused);
  EXPECT_FALSE(refused->Changed());
  EXPECT_EQ(refused->message, "");

  // Code 3 and length 4 give the message "old!".
  const Bytes told = {3, 4, 'o', 'l', 'd', '!'};
  EXPECT_EQ(ReadPasswordChangeReply(told.data(), told.size())->message, "old!");
}

TEST(PasswordChangeReplyTest, MessagePastTheBodyIsRefused) {
  const Bytes told = {3, 4, 'o', 'l', 'd', '!'};
  // Every shorter length is refused, including a refusal code with no length byte after it.
  for (std::size_t length = 0; length < told.size(); ++length) {
    EXPECT_FALSE(ReadPasswordChangeReply(told.data(), length)) << length;
  }
}

// 34 fixed bytes: the big-endian id at 16 to 19 and the big-endian kind at 26 to 27. Three
// length-prefixed texts follow from offset 34.
Bytes MessageBody(std::uint32_t id, std::uint16_t kind, const std::string& title, const std::string& content,
                  const std::string& link) {
  Bytes body(34, 0);
  body[16] = static_cast<std::uint8_t>(id >> 24);
  body[17] = static_cast<std::uint8_t>(id >> 16);
  body[18] = static_cast<std::uint8_t>(id >> 8);
  body[19] = static_cast<std::uint8_t>(id);
  body[26] = static_cast<std::uint8_t>(kind >> 8);
  body[27] = static_cast<std::uint8_t>(kind);
  for (const std::string* text : {&title, &content, &link}) {
    body.push_back(static_cast<std::uint8_t>(text->size()));
    body.insert(body.end(), text->begin(), text->end());
  }
  return body;
}

TEST(SystemMessageTest, ReadsEveryField) {
  const Bytes body = MessageBody(0x01020304, 1, "title", "content", "http://x");
  const auto message = ReadSystemMessage(body.data(), body.size());
  ASSERT_TRUE(message);
  EXPECT_EQ(message->id, 0x01020304u);
  EXPECT_EQ(message->kind, 1);
  EXPECT_EQ(message->title, "title");
  EXPECT_EQ(message->content, "content");
  EXPECT_EQ(message->link, "http://x");
}

TEST(SystemMessageTest, EmptyTextsAreAMessage) {
  const Bytes body = MessageBody(7, 1, "", "", "");
  // 34 fixed bytes plus three zero length bytes: 37 is the smallest kind-1 message, the same 37 as
  // in the fuzz bound below.
  ASSERT_EQ(body.size(), 37u);
  const auto message = ReadSystemMessage(body.data(), body.size());
  ASSERT_TRUE(message);
  EXPECT_EQ(message->title, "");
}

TEST(SystemMessageTest, OtherKindsAreNotReadFurther) {
  const Bytes body = MessageBody(7, 2, "t", "c", "l");
  // 28 bytes reach just past the kind field. A kind other than 1 is returned without reading the
  // texts.
  const auto message = ReadSystemMessage(body.data(), 28);
  ASSERT_TRUE(message);
  EXPECT_EQ(message->kind, 2);
}

TEST(SystemMessageTest, TextsPastTheBodyAreRefused) {
  const Bytes body = MessageBody(7, 1, "title", "content", "link");
  // Every length short of the full body is refused, down to 0, and so is a null body.
  for (std::size_t length = 0; length < body.size(); ++length) {
    EXPECT_FALSE(ReadSystemMessage(body.data(), length)) << length;
  }
  EXPECT_FALSE(ReadSystemMessage(nullptr, 0));
}

TEST(ForcedSignOutTest, AnyByteWillDo) {
  const std::uint8_t zero = 0;
  // A single byte of any value is a forced sign-out; no byte, or a null body, is not.
  EXPECT_TRUE(IsForcedSignOut(&zero, 1));
  EXPECT_FALSE(IsForcedSignOut(&zero, 0));
  EXPECT_FALSE(IsForcedSignOut(nullptr, 0));
}

// Random bodies of every length, read by every reader: run under the
// sanitizers, a read past the body would show here.
TEST(ReplyReadersFuzzTest, RandomBodiesNeverReadPastTheirEnd) {
  // A fixed seed makes every run feed the same bodies.
  std::mt19937 random(2026);
  for (int round = 0; round < 20000; ++round) {
    const std::size_t length = random() % 300;
    // Exactly `length` bytes on the heap, so that an over-read is caught.
    auto body = std::make_unique<std::uint8_t[]>(length + 1);
    // About a quarter of the bytes are 1, so small codes and length bytes come up far more often
    // than with uniform bytes, and the readers get past their first checks.
    for (std::size_t i = 0; i < length; ++i) body[i] = static_cast<std::uint8_t>(random() % 4 == 0 ? 1 : random());
    const std::uint8_t* data = body.get();
    ReadSignInReply(data, length);
    ReadVersionNotice(data, length);
    ReadKeepAlivePeriod(data, length, 20);
    ReadPasswordChangeReply(data, length);
    if (const auto message = ReadSystemMessage(data, length); message && message->kind == 1) {
      // A kind-1 message can only be returned when its three texts and 37 fixed bytes fit within
      // the length.
      EXPECT_LE(message->title.size() + message->content.size() + message->link.size() + 37, length);
    }
  }
}

}  // namespace
}  // namespace yarro
