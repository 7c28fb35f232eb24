// SPDX-License-Identifier: MIT
// StartSignIn, ChangePassword and AckSystemMessage as the server sees them,
// against a loopback peer, and the client under a stream of bad datagrams.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "platform/tick_count.h"
#include "protocol/byte_order.h"
#include "protocol/cipher.h"
#include "protocol/gateway_session.h"
#include "protocol/machine_id.h"
#include "protocol/md5.h"
#include "protocol/reply_readers.h"
#include "tests/support/child_process.h"
#include "tests/support/gateway_datagrams.h"
#include "tests/support/recording_sink.h"
#include "tests/support/temp_dir.h"
#include "tests/support/udp_test_peer.h"

namespace yarro {
namespace {

using test::Bytes;
// Requests sent by the tests name kWindow, so replies to them are reported under it.
constexpr WindowHandle kWindow = 1;
// Registered as the push window for system messages in
// BadDatagramsFromTheServerNeverCrashTheClient.
constexpr WindowHandle kMessageWindow = 2;
// The session key the fake server hands out in its sign-in reply and then enciphers keep-alive
// replies under.
const std::uint8_t kSessionKey[16] = {0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58,
                                      0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60};

std::array<std::uint8_t, 16> Hash(const std::string& text) {
  std::array<std::uint8_t, 16> digest{};
  Md5(text.data(), text.size(), digest.data());
  return digest;
}

// MD5 applied twice. The fake server enciphers the sign-in reply under Hash2 of the password, and
// the sign-in block starts with it.
std::array<std::uint8_t, 16> Hash2(const std::string& password) {
  const auto first = Hash(password);
  std::array<std::uint8_t, 16> digest{};
  Md5(first.data(), first.size(), digest.data());
  return digest;
}

// Points YARRO_GATEWAY somewhere for the life of the object.
class ScopedGateway {
 public:
  // The value is overwritten if already set. The destructor removes the variable and does not
  // restore a previous value.
  explicit ScopedGateway(const std::string& value) { ::setenv("YARRO_GATEWAY", value.c_str(), 1); }
  ~ScopedGateway() { ::unsetenv("YARRO_GATEWAY"); }
};

// The 69-byte block of a sign-in datagram, deciphered under the key in clear.
Bytes SignInBlock(const Bytes& datagram) {
  // Only the 122-byte sign-in shape is read. The key lies in clear at 25 to 40, and the 80 cipher
  // bytes run from 41 to just before the trailer. Any other size, or a failed decipher, gives an
  // empty block.
  if (datagram.size() != 122) return {};
  const std::uint8_t* key = datagram.data() + 25;
  Bytes block(96);
  std::size_t length = block.size();
  if (!CipherDecrypt(datagram.data() + 41, 80, key, block.data(), length)) return {};
  block.resize(length);
  return block;
}

class SignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Sign-in gets a 33-byte body with result 0 and kSessionKey at 17, enciphered under
    // Hash2("secret1"). Keep-alive gets "30" under the session key. Every other command, such as
    // the version check, is left unanswered.
    peer_.SetAnswer([](const test::UdpTestPeer::Datagram& d) -> std::vector<Bytes> {
      const auto command = test::CommandOf(d.bytes);
      const auto sequence = test::SequenceOf(d.bytes);
      if (command == CMD_SIGN_IN) {
        Bytes body(33, 0);
        std::memcpy(body.data() + 17, kSessionKey, 16);
        return {test::ServerDatagram(command, sequence, Hash2("secret1").data(), body)};
      }
      if (command == CMD_KEEP_ALIVE) return {test::ServerDatagram(command, sequence, kSessionKey, {'3', '0'})};
      return {};
    });
  }

  // Signs in and installs the session key, as the sign-in dialog does.
  void SignIn() {
    // The handler deciphers the reply and, only on success, switches the channel to the session
    // key, so later traffic uses kSessionKey.
    sink_.SetHandler([](WindowHandle, NotifyCode code, const PendingRequest& record) {
      if (code != NOTIFY_REPLY || record.type != CMD_SIGN_IN) return;
      record.channel->DecryptReceived();
      const SignInReply reply = ReadSignInReply(record.channel->PlainBody(), record.channel->PlainLength());
      if (reply.SignedIn()) record.channel->SetKey(reply.sessionKey);
    });
    ASSERT_NE(session_.StartSignIn(kWindow, "cafe_01", "secret1", 7, nullptr), 0u);
    ASSERT_TRUE(sink_.WaitForCount(1));
    ASSERT_EQ(std::memcmp(session_.Channel().Key(), kSessionKey, 16), 0);
  }

  // Members are built in this order. home_ needs dir_'s path, gateway_ needs peer_'s address, and
  // session_ needs sink_. session_ is destroyed before sink_.
  test::TempDir dir_;
  test::ScopedHome home_{dir_.path()};
  test::UdpTestPeer peer_;
  // StartSignIn resolves YARRO_GATEWAY, so the sign-in reaches the loopback peer.
  ScopedGateway gateway_{ToString(peer_.Address())};
  test::RecordingSink sink_;
  GatewaySession session_{&sink_};
};

// Traced: a 122-byte datagram with the account at 7 and the sign-in key in clear at 25. The
// 69-byte block holds Hash2 at 0 to 15, zeros at 16 to 50, 1 at 51, 0 at 52 and the machine id at
// 53 to 68.
TEST_F(SignInTest, RequestCarriesKeyInClearAndTheBlock) {
  ASSERT_NE(session_.StartSignIn(kWindow, "cafe_01", "secret1", 7, nullptr), 0u);
  ASSERT_TRUE(peer_.WaitForCount(1));
  const Bytes datagram = peer_.Datagrams()[0].bytes;
  ASSERT_EQ(datagram.size(), 122u);
  EXPECT_EQ(test::CommandOf(datagram), CMD_SIGN_IN);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(datagram.data() + 7)), "cafe_01");
  EXPECT_EQ(std::memcmp(datagram.data() + 25, session_.SignInKey(), 16), 0);

  const Bytes block = SignInBlock(datagram);
  ASSERT_EQ(block.size(), 69u);
  const auto hash2 = Hash2("secret1");
  EXPECT_TRUE(std::equal(hash2.begin(), hash2.end(), block.begin()));
  EXPECT_TRUE(std::all_of(block.begin() + 16, block.begin() + 51, [](std::uint8_t b) { return b == 0; }));
  EXPECT_EQ(block[51], 1);
  EXPECT_EQ(block[52], 0);
  std::uint8_t machineId[kMachineIdValueSize];
  ASSERT_TRUE(ReadMachineId(machineId));
  EXPECT_EQ(std::memcmp(block.data() + 53, machineId, 16), 0);
  // The reply is awaited under PasswordHash2.
  EXPECT_EQ(std::memcmp(session_.Channel().Key(), hash2.data(), 16), 0);
}

// The second call passes no password, only the single MD5 of it plus its length 7, and the block
// comes out the same.
TEST_F(SignInTest, StoredHashBuildsTheSameBlockAsThePassword) {
  ASSERT_NE(session_.StartSignIn(kWindow, "cafe_01", "secret1", 7, nullptr), 0u);
  const auto stored = Hash("secret1");
  ASSERT_NE(session_.StartSignIn(kWindow, "cafe_01", nullptr, 7, stored.data()), 0u);
  EXPECT_TRUE(session_.SignedInWithHash());
  EXPECT_EQ(session_.PasswordLength(), 7u);
  ASSERT_TRUE(peer_.WaitForCount(2));
  const auto datagrams = peer_.Datagrams();
  EXPECT_NE(datagrams[0].bytes, datagrams[1].bytes);  // new key, new padding
  ASSERT_EQ(SignInBlock(datagrams[0].bytes).size(), 69u);
  EXPECT_EQ(SignInBlock(datagrams[0].bytes), SignInBlock(datagrams[1].bytes));
}

TEST_F(SignInTest, WrongArgumentsOrUnknownHostSendNothing) {
  const auto stored = Hash("secret1");
  // Giving neither the password nor the hash, or giving both, is refused.
  EXPECT_EQ(session_.StartSignIn(kWindow, "cafe_01", nullptr, 7, nullptr), 0u);
  EXPECT_EQ(session_.StartSignIn(kWindow, "cafe_01", "secret1", 7, stored.data()), 0u);
  // A .invalid name cannot resolve, so the sign-in fails before anything is sent.
  ScopedGateway nowhere("no-such-host.invalid");
  EXPECT_EQ(session_.StartSignIn(kWindow, "cafe_01", "secret1", 7, nullptr), 0u);
  EXPECT_EQ(peer_.Count(), 0u);
}

// The change request, deciphered under the session key, is 32 bytes: the single MD5 of the old
// password, then that of the new one.
TEST_F(SignInTest, ChangePasswordSendsOldHashAndNewDigest) {
  SignIn();
  ASSERT_NE(session_.ChangePassword(kWindow, "newpass1"), 0u);
  ASSERT_TRUE(peer_.WaitForCount(2));
  const Bytes body = test::ClientBody(peer_.Datagrams()[1].bytes, kSessionKey);
  ASSERT_EQ(body.size(), 32u);
  const auto oldHash = Hash("secret1");
  const auto newHash = Hash("newpass1");
  EXPECT_TRUE(std::equal(oldHash.begin(), oldHash.end(), body.begin()));
  EXPECT_TRUE(std::equal(newHash.begin(), newHash.end(), body.begin() + 16));

  // Accepting stores Hash2 of the new password and leaves the channel on the session key.
  session_.AcceptNewPassword("newpass1");
  EXPECT_EQ(std::memcmp(session_.PasswordHash2(), Hash2("newpass1").data(), 16), 0);
  EXPECT_EQ(std::memcmp(session_.Channel().Key(), kSessionKey, 16), 0);
  EXPECT_EQ(session_.PasswordLength(), 7u);
}

// The ack echoes the push's sequence 0xBEEF. Its body is the big-endian id, the 16-bit kind and
// four zero bytes: {1,2,3,4, 0,1, 0,0,0,0}.
TEST_F(SignInTest, AckEchoesThePushAndLeavesTheCounterAlone) {
  SignIn();
  ASSERT_NE(session_.SendCommand(kWindow, CMD_KEEP_ALIVE), 0u);
  ASSERT_TRUE(session_.AckSystemMessage(0xBEEF, 0x01020304, 1));
  ASSERT_NE(session_.SendCommand(kWindow, CMD_KEEP_ALIVE), 0u);
  ASSERT_TRUE(peer_.WaitForCount(4));
  const auto datagrams = peer_.Datagrams();
  const Bytes& ack = datagrams[2].bytes;
  EXPECT_EQ(test::CommandOf(ack), CMD_SYSTEM_MESSAGE);
  EXPECT_EQ(test::SequenceOf(ack), 0xBEEF);
  EXPECT_EQ(test::ClientBody(ack, kSessionKey), (Bytes{1, 2, 3, 4, 0, 1, 0, 0, 0, 0}));
  // The keep-alives on either side of the ack are consecutive, so the ack took no number.
  EXPECT_EQ(static_cast<std::uint16_t>(test::SequenceOf(datagrams[3].bytes) - test::SequenceOf(datagrams[1].bytes)),
            1);
}

// Random, truncated and well-enciphered nonsense from the server's own
// address, read by handlers that use the readers as the windows do: the
// client neither crashes nor loses its session.
TEST_F(SignInTest, BadDatagramsFromTheServerNeverCrashTheClient) {
  // System messages go to kMessageWindow, which acks kind-1 messages as a window would. Every
  // other reply runs through all the readers.
  SignIn();
  session_.RegisterPushWindow(CMD_SYSTEM_MESSAGE, kMessageWindow);
  sink_.SetHandler([this](WindowHandle window, NotifyCode code, const PendingRequest& record) {
    if (code != NOTIFY_REPLY) return;
    record.channel->DecryptReceived();
    const std::uint8_t* body = record.channel->PlainBody();
    const std::size_t length = record.channel->PlainLength();
    if (window == kMessageWindow) {
      if (const auto message = ReadSystemMessage(body, length); message && message->kind == 1) {
        session_.AckSystemMessage(static_cast<std::uint16_t>(record.sequence), message->id, message->kind);
      }
      return;
    }
    ReadSignInReply(body, length);
    ReadVersionNotice(body, length);
    ReadKeepAlivePeriod(body, length, 20);
    ReadPasswordChangeReply(body, length);
  });
  ASSERT_NE(session_.SendCommand(kWindow, CMD_KEEP_ALIVE), 0u);
  ASSERT_TRUE(peer_.WaitForCount(2));
  // The client's address as the peer sees it, so the bad datagrams come from the server's own
  // address.
  const SocketAddress client = peer_.Datagrams()[1].from;
  const std::uint16_t liveSequence = test::SequenceOf(peer_.Datagrams()[1].bytes);

  std::mt19937 random(77);
  for (int round = 0; round < 3000; ++round) {
    Bytes datagram;
    const auto command = static_cast<std::uint16_t>(random() % 9);
    // Every third round uses the live request's number, so some bad datagrams match a stored
    // request and reach the handlers.
    const auto sequence = static_cast<std::uint16_t>(round % 3 == 0 ? liveSequence : random());
    // Even rounds are properly enciphered under the session key, and every fourth round is cut to
    // a random length, possibly 0. Odd rounds are raw datagrams of 7 to 206 bytes with every byte
    // from 9 on randomised.
    if (round % 2 == 0) {
      Bytes plain(random() % 80);
      // A third of the bytes are 0 to 3, so short length bytes and small codes turn up often.
      for (auto& b : plain) b = static_cast<std::uint8_t>(random() % 3 == 0 ? random() % 4 : random());
      datagram = test::ServerDatagram(command, sequence, kSessionKey, plain);
      if (round % 4 == 0) datagram.resize(random() % (datagram.size() + 1));
    } else {
      datagram = test::RawServerDatagram(command, sequence, 7 + random() % 200);
      for (std::size_t i = 9; i < datagram.size(); ++i) datagram[i] = static_cast<std::uint8_t>(random());
    }
    peer_.SendTo(client, datagram);
  }
  // Still signed in and talking.
  const std::size_t before = sink_.Count();
  // A fresh keep-alive must still be answered and recorded with the body "30".
  const std::uint32_t sequence = session_.SendCommand(kWindow, CMD_KEEP_ALIVE);
  ASSERT_NE(sequence, 0u);
  ASSERT_TRUE(test::PollUntil([&] {
    for (const auto& entry : sink_.Entries()) {
      if (entry.record.sequence == sequence && entry.code == NOTIFY_REPLY && entry.body == Bytes{'3', '0'}) return true;
    }
    return false;
  }));
  EXPECT_GT(sink_.Count(), before);
}

// Another process holding the settings store's write lock makes the machine
// id wait (up to the store's 5 s busy timeout). Meanwhile the dispatcher must
// keep resending a request already pending, every 800 ms: a 3 s hold leaves
// room for three resends, and at least two must come on a busy machine.
TEST_F(SignInTest, AStoreHeldElsewhereDoesNotHoldUpResends) {
  std::uint8_t machineId[kMachineIdValueSize];
  ASSERT_TRUE(ReadMachineId(machineId));  // the store and its id exist
  sqlite3* other = nullptr;
  // The same settings store file in the temporary HOME. BEGIN IMMEDIATE takes its write lock and
  // keeps it until the rollback.
  ASSERT_EQ(sqlite3_open((dir_.path() / "registry.db").c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

  // Setting the address directly lets SendCommand work without signing in.
  session_.SetServerAddress(peer_.Address());
  // The fake server ignores version checks, so this request stays pending and keeps being resent.
  ASSERT_NE(session_.SendCommand(kWindow, CMD_VERSION_CHECK), 0u);  // never answered
  const auto versionChecks = [&] {
    const auto datagrams = peer_.Datagrams();
    return std::count_if(datagrams.begin(), datagrams.end(),
                         [](const auto& d) { return test::CommandOf(d.bytes) == CMD_VERSION_CHECK; });
  };
  const auto signIns = [&] {
    const auto datagrams = peer_.Datagrams();
    return std::count_if(datagrams.begin(), datagrams.end(),
                         [](const auto& d) { return test::CommandOf(d.bytes) == CMD_SIGN_IN; });
  };
  ASSERT_TRUE(test::PollUntil([&] { return versionChecks() == 1; }));

  std::atomic<bool> signInReturned{false};
  // StartSignIn runs on its own thread because it blocks while reading the machine id.
  std::thread signIn([&] {
    EXPECT_NE(session_.StartSignIn(kWindow, "cafe_01", "secret1", 7, nullptr), 0u);
    signInReturned = true;
  });
  // Arrival times of the resends, read every 10 ms during the hold.
  std::vector<std::uint32_t> resendTimes;
  const std::uint32_t holdStart = TickCount();
  // Starts at 1 because the first version check was already seen before the hold.
  std::ptrdiff_t seen = 1;
  while (TickCount() - holdStart < 3000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const std::ptrdiff_t now = versionChecks();
    // Each new version check is stamped with the time it was noticed, so the stamp is at most
    // about 10 ms late.
    for (; seen < now; ++seen) resendTimes.push_back(TickCount());
  }
  // Read before the lock is released: the sign-in has neither returned nor sent anything.
  const bool signInWaited = !signInReturned && signIns() == 0;
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  signIn.join();

  EXPECT_TRUE(signInWaited) << "the sign-in did not wait for the store; the hold proves nothing";
  EXPECT_GE(resendTimes.size(), 2u);
  // The first gap is measured from the start of the hold, and each later one from the previous
  // resend.
  std::uint32_t previous = holdStart;
  for (const std::uint32_t at : resendTimes) {
    EXPECT_LT(at - previous, 2000u) << "a resend waited for the store";
    previous = at;
  }
  // Once the store is free the sign-in goes out, with the same machine id.
  ASSERT_TRUE(test::PollUntil([&] { return signIns() == 1; }));
  // The machine id in the block, at 53, is the one read before the hold.
  for (const auto& datagram : peer_.Datagrams()) {
    if (test::CommandOf(datagram.bytes) != CMD_SIGN_IN) continue;
    const Bytes block = SignInBlock(datagram.bytes);
    ASSERT_EQ(block.size(), 69u);
    EXPECT_EQ(std::memcmp(block.data() + 53, machineId, 16), 0);
  }
}

}  // namespace
}  // namespace yarro
