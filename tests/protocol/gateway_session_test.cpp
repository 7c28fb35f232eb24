// SPDX-License-Identifier: MIT
#include "protocol/gateway_session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

#include "protocol/commands.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gateway_datagrams.h"
#include "tests/support/recording_sink.h"
#include "tests/support/udp_test_peer.h"

namespace yarro {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::UdpTestPeer;

// A new session's channel key: 16 zero bytes.
const std::uint8_t kZeroKey[16] = {};
// Arbitrary distinct handles; the tests tell notifications apart by comparing each sink entry's
// window against them.
constexpr WindowHandle kWindow = 11, kOtherWindow = 12, kMessageWindow = 15, kSignOutWindow = 17;

// Echoes the request's command and sequence in a reply whose body is "ok", enciphered under the
// zero key, so every request the peer sees gets one matching answer.
std::vector<Bytes> Answer(const UdpTestPeer::Datagram& request) {
  return {test::ServerDatagram(test::CommandOf(request.bytes), test::SequenceOf(request.bytes), kZeroKey, {'o', 'k'})};
}

// Several dispatcher passes (each at most 100 ms) on an idle machine; on a
// busy one fewer, which only weakens the "nothing happened" checks.
void Settle() { std::this_thread::sleep_for(400ms); }

// Each test gets a fake clock, a recording sink and a loopback peer, with the session already
// aimed at the peer.
class GatewaySessionTest : public ::testing::Test {
 protected:
  GatewaySessionTest() { session_.SetServerAddress(peer_.Address()); }

  // The sender of the peer's latest datagram, i.e. the session's own socket. It needs at least one
  // datagram recorded, so callers wait for one first.
  SocketAddress Client() const { return peer_.Datagrams().back().from; }

  // Moves the clock and waits until the peer has `count` datagrams.
  void AdvanceUntilPeerHas(std::uint32_t ms, std::size_t count) {
    clock_.Advance(ms);
    ASSERT_TRUE(peer_.WaitForCount(count)) << "after advancing " << ms << " ms";
  }

  test::FakeClock clock_;
  test::RecordingSink sink_;
  UdpTestPeer peer_;
  // Members are destroyed in reverse order, so the session and its dispatcher go before the clock,
  // sink and peer they use.
  GatewaySession session_{&sink_, clock_};  // last: its dispatcher stops first
};

// The version check is answered before the keep-alive, yet each reply reaches the window that sent
// its request. Pending requests and stored copies both drop to zero.
TEST_F(GatewaySessionTest, EachReplyReachesTheOwnerOfItsRequest) {
  const std::uint32_t keepAlive = session_.SendCommand(kWindow, CMD_KEEP_ALIVE);
  const std::uint32_t version = session_.SendCommand(kOtherWindow, CMD_VERSION_CHECK);
  ASSERT_NE(keepAlive, 0u);
  ASSERT_NE(version, 0u);
  ASSERT_TRUE(peer_.WaitForCount(2));
  // Answer the later request first.
  peer_.SendTo(Client(), test::ServerDatagram(CMD_VERSION_CHECK, static_cast<std::uint16_t>(version), kZeroKey, {'v'}));
  peer_.SendTo(Client(), test::ServerDatagram(CMD_KEEP_ALIVE, static_cast<std::uint16_t>(keepAlive), kZeroKey, {'k'}));
  ASSERT_TRUE(sink_.WaitForCount(2));
  Settle();

  const auto entries = sink_.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].window, kOtherWindow);
  EXPECT_EQ(entries[0].code, NOTIFY_REPLY);
  EXPECT_EQ(entries[0].record.type, CMD_VERSION_CHECK);
  EXPECT_EQ(entries[0].record.sequence, version);
  EXPECT_EQ(entries[0].record.channel, &session_.Channel());
  EXPECT_EQ(entries[0].body, Bytes{'v'});
  EXPECT_EQ(entries[1].window, kWindow);
  EXPECT_EQ(entries[1].record.sequence, keepAlive);
  // The timeout deadline is 5000 ms after the send time recorded with the request.
  EXPECT_EQ(entries[1].record.deadline, entries[1].record.sendTime + 5000);
  EXPECT_EQ(entries[1].body, Bytes{'k'});
  EXPECT_EQ(session_.PendingCount(), 0u);
  EXPECT_EQ(session_.Channel().StoredCopyCount(), 0u);
}

// At 1800 exactly 800 ms have passed and nothing is resent; at 1801 a resend goes out. Each
// further 801 ms step draws one more: 2602, 3403, 4204, 5005.
TEST_F(GatewaySessionTest, UnansweredRequestIsResentAfter800MsAndExpiresAt5000Ms) {
  ASSERT_NE(session_.SendCommand(kWindow, CMD_KEEP_ALIVE), 0u);  // sent at 1000
  ASSERT_TRUE(peer_.WaitForCount(1));
  clock_.Set(1800);  // exactly 800 ms: not yet
  Settle();
  EXPECT_EQ(peer_.Count(), 1u);
  AdvanceUntilPeerHas(1, 2);  // 1801
  AdvanceUntilPeerHas(801, 3);
  AdvanceUntilPeerHas(801, 4);
  AdvanceUntilPeerHas(801, 5);
  AdvanceUntilPeerHas(801, 6);  // 5005
  // 5999 is 994 ms after the resend at 5005, so one more resend goes out, the seventh datagram
  // counted below. The request must still not expire here, one ms before its deadline.
  clock_.Set(5999);
  Settle();
  EXPECT_EQ(sink_.Count(), 0u);
  // 6000 is 5000 ms after the first send at 1000, which produces exactly one timeout.
  clock_.Set(6000);
  ASSERT_TRUE(sink_.WaitForCount(1));
  // After expiry the request is gone, so 5000 more ms bring neither a resend nor a second
  // notification.
  clock_.Advance(5000);
  Settle();

  const auto entries = sink_.Entries();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].code, NOTIFY_TIMEOUT);
  EXPECT_EQ(entries[0].window, kWindow);
  const auto sent = peer_.Datagrams();
  EXPECT_EQ(sent.size(), 7u) << "once, five resends in the passes before 6000, none after";
  // Every resend is byte-for-byte the first datagram, with the same sequence and the same
  // enciphered body.
  for (const auto& datagram : sent) EXPECT_EQ(datagram.bytes, sent[0].bytes);
  EXPECT_EQ(session_.Channel().StoredCopyCount(), 0u);
}

// 0xFFFFF000 is 4096 ms before the 32-bit tick count wraps. 4999 ms later the clock reads 903, yet
// the request must not expire until the full 5000 ms, so the deadline check has to survive the
// wrap.
TEST_F(GatewaySessionTest, ExpiryAcrossTheTickCountWrap) {
  clock_.Set(0xFFFFF000);
  ASSERT_NE(session_.SendCommand(kWindow, CMD_KEEP_ALIVE), 0u);
  clock_.Advance(4999);  // past 2^32 by now
  Settle();
  EXPECT_EQ(sink_.Count(), 0u);
  clock_.Advance(1);
  ASSERT_TRUE(sink_.WaitForCount(1));
  EXPECT_EQ(sink_.Entries()[0].code, NOTIFY_TIMEOUT);
}

// A clock that, on its next reading by another thread, first lets `action`
// run one millisecond later, then returns the earlier reading.
class RacingClock final : public TickClock {
 public:
  // The reading is taken first and returned unchanged. Only the first reading from a thread other
  // than the constructing one, once armed, moves the clock 1 ms ahead and runs the action. The
  // exchange clears the arm so the action runs only once.
  std::uint32_t Now() override {
    const std::uint32_t now = clock_.Now();
    if (std::this_thread::get_id() != owner_ && armed_.exchange(false)) {
      clock_.Advance(1);
      action_();
    }
    return now;
  }
  void Arm(std::function<void()> action) {
    action_ = std::move(action);
    armed_ = true;
  }

 private:
  test::FakeClock clock_;
  // The constructing thread is the test's own, so the test's SendCommand readings never trigger
  // the action; only the dispatcher's do.
  std::thread::id owner_ = std::this_thread::get_id();
  std::function<void()> action_;
  std::atomic<bool> armed_{false};
};

// A request started between the dispatcher's clock reading and its pass is
// 1 ms younger than the pass's `now`: it is not due for a resend.
TEST(GatewaySessionRaceTest, RequestStartedDuringAPassIsNotResentAtOnce) {
  test::RecordingSink sink;
  UdpTestPeer peer;
  RacingClock clock;
  GatewaySession session(&sink, clock);
  session.SetServerAddress(peer.Address());
  ASSERT_NE(session.SendCommand(kWindow, CMD_KEEP_ALIVE), 0u);
  std::atomic<std::uint32_t> started{0};
  // The second request's send time is then 1 ms later than the `now` of the dispatcher pass that
  // is running. The two datagrams expected are just the two first sends.
  clock.Arm([&] { started = session.SendCommand(kOtherWindow, CMD_KEEP_ALIVE); });
  ASSERT_TRUE(peer.WaitForCount(2));
  Settle();
  EXPECT_NE(started.load(), 0u);
  EXPECT_EQ(peer.Count(), 2u);
}

// This test uses the real tick count, so it takes at least five seconds.
TEST(GatewaySessionRealClockTest, UnansweredRequestTimesOutAfterFiveSeconds) {
  test::RecordingSink sink;
  UdpTestPeer peer;
  GatewaySession session(&sink);
  session.SetServerAddress(peer.Address());
  const std::uint32_t start = TickCount();
  ASSERT_NE(session.SendCommand(kWindow, CMD_KEEP_ALIVE), 0u);
  ASSERT_TRUE(sink.WaitForCount(1, 30s));
  // Unsigned subtraction gives the right elapsed time even if the tick count wraps during the
  // test.
  const std::uint32_t elapsed = TickCount() - start;
  EXPECT_EQ(sink.Entries()[0].code, NOTIFY_TIMEOUT);
  EXPECT_GE(elapsed, 5000u);
  // About every 0.8-0.9 s: five resends on an idle machine, fewer when
  // passes are delayed.
  EXPECT_GE(peer.Count(), 3u);
  EXPECT_LE(peer.Count(), 7u);
}

// Once the peer is closed, the next resend draws port-unreachable. The two requests, then both
// push windows, each get one NOTIFY_CLOSED, in that order, and the dispatcher stops.
TEST_F(GatewaySessionTest, ClosedPortClosesEachRequestAndBothPushWindowsOnce) {
  session_.RegisterPushWindow(CMD_SYSTEM_MESSAGE, kMessageWindow);
  session_.RegisterPushWindow(CMD_FORCED_SIGN_OUT, kSignOutWindow);
  const std::uint32_t first = session_.SendCommand(kWindow, CMD_KEEP_ALIVE);
  const std::uint32_t second = session_.SendCommand(kOtherWindow, CMD_VERSION_CHECK);
  ASSERT_TRUE(peer_.WaitForCount(2));
  const SocketAddress oldClient = Client();
  const std::uint16_t port = peer_.Address().port;
  peer_.Close();

  clock_.Advance(801);  // the resends draw port-unreachable
  ASSERT_TRUE(sink_.WaitForCount(4));
  clock_.Advance(6000);
  Settle();
  const auto entries = sink_.Entries();
  ASSERT_EQ(entries.size(), 4u);
  const WindowHandle windows[] = {kWindow, kOtherWindow, kMessageWindow, kSignOutWindow};
  // Push windows are told of the closing with a record whose sequence, type and copy id are zero.
  const std::uint32_t sequences[] = {first, second, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(entries[i].code, NOTIFY_CLOSED);
    EXPECT_EQ(entries[i].window, windows[i]);
    EXPECT_EQ(entries[i].record.sequence, sequences[i]);
    EXPECT_EQ(entries[i].record.channel, &session_.Channel());
  }
  EXPECT_EQ(entries[2].record.type, 0u);
  EXPECT_EQ(entries[2].record.copyId, 0u);
  EXPECT_FALSE(session_.DispatcherRunning());
  EXPECT_EQ(session_.Channel().StoredCopyCount(), 0u);

  // The next request goes out on a new socket with the next number, and a
  // new dispatcher serves it.
  UdpTestPeer reopened(port);
  reopened.SetAnswer(Answer);
  const std::uint32_t third = session_.SendCommand(kWindow, CMD_KEEP_ALIVE);
  // Numbering carries on across the new socket: one past `second`, wrapped to 16 bits.
  EXPECT_EQ(third, static_cast<std::uint16_t>(second + 1));
  ASSERT_TRUE(reopened.WaitForCount(1));
  // A different source address shows that the request left from a new socket.
  EXPECT_NE(reopened.Datagrams()[0].from, oldClient);
  ASSERT_TRUE(sink_.WaitForCount(5));
  EXPECT_EQ(sink_.Entries()[4].code, NOTIFY_REPLY);
  EXPECT_EQ(sink_.Entries()[4].record.sequence, third);
}

// The peer answers the first request twice and the second not at all. Neither the repeated reply
// nor a reply after the timeout may add a notification.
TEST_F(GatewaySessionTest, ReplyAfterExpiryAndSecondReplyAreIgnored) {
  peer_.SetAnswer(Answer);
  peer_.RepeatAnswers(2);
  const std::uint32_t answered = session_.SendCommand(kWindow, CMD_KEEP_ALIVE);
  ASSERT_TRUE(sink_.WaitForCount(1));

  peer_.SetAnswer(nullptr);
  const std::uint32_t expired = session_.SendCommand(kOtherWindow, CMD_KEEP_ALIVE);
  ASSERT_TRUE(peer_.WaitForCount(2));
  clock_.Advance(5000);
  ASSERT_TRUE(sink_.WaitForCount(2));
  // A late reply with an empty body, sent after the timeout has been reported.
  peer_.SendTo(Client(), test::ServerDatagram(CMD_KEEP_ALIVE, static_cast<std::uint16_t>(expired), kZeroKey, {}));
  Settle();

  const auto entries = sink_.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].record.sequence, answered);
  EXPECT_EQ(entries[0].code, NOTIFY_REPLY);
  EXPECT_EQ(entries[1].record.sequence, expired);
  EXPECT_EQ(entries[1].code, NOTIFY_TIMEOUT);
}

// The first answer is dropped, so nothing arrives until the 801 ms resend draws a second answer.
TEST_F(GatewaySessionTest, LostReplyIsRecoveredByTheResend) {
  peer_.SetAnswer(Answer);
  peer_.DropAnswers(1);
  const std::uint32_t sequence = session_.SendCommand(kWindow, CMD_KEEP_ALIVE);
  ASSERT_TRUE(peer_.WaitForCount(1));
  Settle();
  EXPECT_EQ(sink_.Count(), 0u);
  clock_.Advance(801);
  ASSERT_TRUE(sink_.WaitForCount(1));
  EXPECT_EQ(sink_.Entries()[0].code, NOTIFY_REPLY);
  EXPECT_EQ(sink_.Entries()[0].record.sequence, sequence);
}

// A damaged reply still answers its request; the owner finds no body.
TEST_F(GatewaySessionTest, DamagedReplyArrivesWithoutABody) {
  peer_.SetAnswer(Answer);
  peer_.CorruptAnswers(true);
  ASSERT_NE(session_.SendCommand(kWindow, CMD_KEEP_ALIVE), 0u);
  ASSERT_TRUE(sink_.WaitForCount(1));
  EXPECT_EQ(sink_.Entries()[0].code, NOTIFY_REPLY);
  EXPECT_FALSE(sink_.Entries()[0].deciphered);
}

struct JunkCase {
  const char* name;
  // The junk datagram, given the pending request's sequence number.
  std::function<Bytes(std::uint16_t)> make;
  // When true, the junk comes from a separate socket instead of the server's.
  bool fromStranger = false;
};

class IgnoredJunkTest : public GatewaySessionTest, public ::testing::WithParamInterface<JunkCase> {};

// Junk must produce no notification and must not use up the pending request: the real reply
// afterwards is still delivered exactly once.
TEST_P(IgnoredJunkTest, OnlyTheRealReplyIsDelivered) {
  const auto sequence = static_cast<std::uint16_t>(session_.SendCommand(kWindow, CMD_KEEP_ALIVE));
  ASSERT_TRUE(peer_.WaitForCount(1));
  const Bytes junk = GetParam().make(sequence);
  if (GetParam().fromStranger) {
    UdpTestPeer stranger;
    stranger.SendTo(Client(), junk);
  } else {
    peer_.SendTo(Client(), junk);
  }
  Settle();
  EXPECT_EQ(sink_.Count(), 0u);
  const Bytes reply = test::ServerDatagram(CMD_KEEP_ALIVE, sequence, kZeroKey, {'o', 'k'});
  peer_.SendTo(Client(), reply);
  ASSERT_TRUE(sink_.WaitForCount(1));
  Settle();
  ASSERT_EQ(sink_.Count(), 1u);
  EXPECT_EQ(sink_.Entries()[0].body, (Bytes{'o', 'k'}));
}

// The cases cover: a sequence 7 away from the pending one, the right datagram from the wrong
// sender, a 10-byte datagram, and a 5121-byte one.
INSTANTIATE_TEST_SUITE_P(
    Table, IgnoredJunkTest,
    ::testing::Values(
        JunkCase{"UnknownSequence",
                 [](std::uint16_t s) { return test::ServerDatagram(CMD_KEEP_ALIVE, s + 7, kZeroKey, {'x'}); }},
        JunkCase{"WrongSender", [](std::uint16_t s) { return test::ServerDatagram(CMD_KEEP_ALIVE, s, kZeroKey, {'x'}); },
                 true},
        JunkCase{"TenBytes", [](std::uint16_t s) { return test::RawServerDatagram(CMD_KEEP_ALIVE, s, 10); }},
        JunkCase{"Over5120Bytes", [](std::uint16_t s) { return test::RawServerDatagram(CMD_KEEP_ALIVE, s, 5121); }}),
    [](const auto& row) { return std::string(row.param.name); });

class PushTest : public GatewaySessionTest {
 protected:
  // The body is a single byte, the low byte of the sequence number, so each push can be
  // recognised.
  void Push(std::uint16_t command, std::uint16_t sequence) {
    peer_.SendTo(Client(), test::ServerDatagram(command, sequence, kZeroKey, {static_cast<std::uint8_t>(sequence)}));
  }
  // Pushes reach the client once it has sent something to the server.
  void Greet() {
    ASSERT_NE(session_.SendCommand(kWindow, CMD_FORCED_SIGN_OUT), 0u);
    ASSERT_TRUE(peer_.WaitForCount(1));
  }
  std::vector<std::uint32_t> DeliveredSequences() {
    std::vector<std::uint32_t> out;
    for (const auto& entry : sink_.Entries()) out.push_back(entry.record.sequence);
    return out;
  }
};

TEST_F(PushTest, DeliveredToTheRegisteredWindowFromASnapshot) {
  session_.RegisterPushWindow(CMD_SYSTEM_MESSAGE, kMessageWindow);
  Greet();
  session_.StartDispatcher();
  Push(CMD_SYSTEM_MESSAGE, 300);
  ASSERT_TRUE(sink_.WaitForCount(1));
  const auto entry = sink_.Entries()[0];
  EXPECT_EQ(entry.window, kMessageWindow);
  EXPECT_EQ(entry.code, NOTIFY_REPLY);
  EXPECT_EQ(entry.record.copyId, 0u);
  EXPECT_EQ(entry.record.type, CMD_SYSTEM_MESSAGE);
  EXPECT_EQ(entry.record.sequence, 300u);
  EXPECT_EQ(entry.record.sendTime, 0u);
  // The push arrives on a snapshot channel, not on the session's own channel.
  EXPECT_NE(entry.record.channel, &session_.Channel());
  EXPECT_TRUE(entry.deciphered);
  // 300 & 0xFF is 44, the one body byte that Push wrote.
  EXPECT_EQ(entry.body, Bytes{300 & 0xFF});
}

// The last twenty distinct push numbers are remembered, across both push commands. Number 21
// evicts 1, so 1 is delivered again, while the repeat of 21 is dropped.
TEST_F(PushTest, DuplicatesAmongTheLastTwentyAreDropped) {
  session_.RegisterPushWindow(CMD_SYSTEM_MESSAGE, kMessageWindow);
  session_.RegisterPushWindow(CMD_FORCED_SIGN_OUT, kSignOutWindow);
  Greet();
  session_.StartDispatcher();
  std::vector<std::uint32_t> expected;
  for (std::uint16_t n = 1; n <= 20; ++n) {
    Push(CMD_SYSTEM_MESSAGE, n);
    expected.push_back(n);
  }
  Push(CMD_SYSTEM_MESSAGE, 1);    // duplicate
  Push(CMD_FORCED_SIGN_OUT, 20);  // duplicate across the two commands
  Push(CMD_SYSTEM_MESSAGE, 21);   // the 21st distinct number pushes 1 out
  Push(CMD_SYSTEM_MESSAGE, 1);    // so 1 is delivered again
  Push(CMD_SYSTEM_MESSAGE, 21);   // duplicate
  expected.push_back(21);
  expected.push_back(1);
  ASSERT_TRUE(sink_.WaitForCount(expected.size()));
  Settle();
  EXPECT_EQ(DeliveredSequences(), expected);
}

// A push for a command with no registered window is dropped; only sequence 6 reaches its window.
TEST_F(PushTest, UnregisteredWindowGetsNothing) {
  session_.RegisterPushWindow(CMD_FORCED_SIGN_OUT, kSignOutWindow);
  Greet();
  session_.StartDispatcher();
  Push(CMD_SYSTEM_MESSAGE, 5);
  Push(CMD_FORCED_SIGN_OUT, 6);
  ASSERT_TRUE(sink_.WaitForCount(1));
  Settle();
  EXPECT_EQ(DeliveredSequences(), std::vector<std::uint32_t>{6});
  EXPECT_EQ(sink_.Entries()[0].window, kSignOutWindow);
}

// The acknowledgement goes out with body {0} under the channel's latest sequence. It keeps no copy
// and is never resent or timed out.
TEST_F(GatewaySessionTest, ForcedSignOutAcknowledgementStartsNoRequest) {
  const std::uint32_t sequence = session_.SendCommand(kWindow, CMD_FORCED_SIGN_OUT);
  EXPECT_EQ(sequence, session_.Channel().LastSequence());
  ASSERT_TRUE(peer_.WaitForCount(1));
  const Bytes sent = peer_.Datagrams()[0].bytes;
  EXPECT_EQ(test::CommandOf(sent), CMD_FORCED_SIGN_OUT);
  EXPECT_EQ(test::SequenceOf(sent), sequence);
  EXPECT_EQ(test::ClientBody(sent, kZeroKey), Bytes{0});
  EXPECT_EQ(session_.PendingCount(), 0u);
  EXPECT_EQ(session_.Channel().StoredCopyCount(), 0u);
  clock_.Advance(6000);
  Settle();
  EXPECT_EQ(sink_.Count(), 0u);
  EXPECT_EQ(peer_.Count(), 1u);
}

struct BodyCase {
  const char* name;
  std::uint32_t type;
  Bytes body;
};

class CommandBodyTest : public GatewaySessionTest, public ::testing::WithParamInterface<BodyCase> {};

// The sign-out and keep-alive bodies are 16 zero bytes, the version check is 0,1,0,4, and any
// other type sends a single zero byte. Each request stays pending.
TEST_P(CommandBodyTest, SendsTheCommandsBody) {
  const BodyCase& c = GetParam();
  const std::uint32_t sequence = session_.SendCommand(kWindow, c.type);
  ASSERT_NE(sequence, 0u);
  ASSERT_TRUE(peer_.WaitForCount(1));
  const Bytes sent = peer_.Datagrams()[0].bytes;
  EXPECT_EQ(test::CommandOf(sent), c.type);
  EXPECT_EQ(test::SequenceOf(sent), sequence);
  EXPECT_EQ(test::ClientBody(sent, kZeroKey), c.body);
  EXPECT_EQ(session_.PendingCount(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Table, CommandBodyTest,
                         ::testing::Values(BodyCase{"SignOut", CMD_SIGN_OUT, Bytes(16, 0)},
                                           BodyCase{"KeepAlive", CMD_KEEP_ALIVE, Bytes(16, 0)},
                                           BodyCase{"VersionCheck", CMD_VERSION_CHECK, Bytes{0, 1, 0, 4}},
                                           BodyCase{"OtherType", CMD_CHANGE_PASSWORD, Bytes{0}}),
                         [](const auto& row) { return std::string(row.param.name); });

// System messages and types above 16 bits are refused with 0, and nothing is sent.
TEST_F(GatewaySessionTest, SystemMessageTypeAndOutOfRangeTypesAreRefused) {
  EXPECT_EQ(session_.SendCommand(kWindow, CMD_SYSTEM_MESSAGE), 0u);
  EXPECT_EQ(session_.SendCommand(kWindow, 0x10003), 0u);
  Settle();
  EXPECT_EQ(peer_.Count(), 0u);
  EXPECT_EQ(session_.PendingCount(), 0u);
}

// The sink handler runs on the dispatcher, and a SendCommand made from inside a reply must go out
// and be answered normally.
TEST_F(GatewaySessionTest, HandlerMayStartARequestInsideAReply) {
  peer_.SetAnswer(Answer);
  std::atomic<std::uint32_t> started{0};
  sink_.SetHandler([&](WindowHandle window, NotifyCode, const PendingRequest&) {
    if (window == kWindow) started = session_.SendCommand(kOtherWindow, CMD_KEEP_ALIVE);
  });
  ASSERT_NE(session_.SendCommand(kWindow, CMD_VERSION_CHECK), 0u);
  ASSERT_TRUE(sink_.WaitForCount(2));
  Settle();
  const auto entries = sink_.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(started.load(), 0u);
  EXPECT_EQ(entries[1].window, kOtherWindow);
  EXPECT_EQ(entries[1].code, NOTIFY_REPLY);
  EXPECT_EQ(entries[1].record.sequence, started.load());
}

// The request started while the dispatcher reports a lost connection still
// gets its one notification (here: closed again, the port being shut).
TEST_F(GatewaySessionTest, HandlerMayStartARequestInsideAClosedNotification) {
  std::atomic<std::uint32_t> started{0};
  sink_.SetHandler([&](WindowHandle, NotifyCode code, const PendingRequest&) {
    if (code == NOTIFY_CLOSED && started == 0) started = session_.SendCommand(kOtherWindow, CMD_KEEP_ALIVE);
  });
  ASSERT_NE(session_.SendCommand(kWindow, CMD_KEEP_ALIVE), 0u);
  ASSERT_TRUE(peer_.WaitForCount(1));
  peer_.Close();
  clock_.Advance(801);
  ASSERT_TRUE(sink_.WaitForCount(2));
  clock_.Advance(6000);
  Settle();
  const auto entries = sink_.Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_NE(started.load(), 0u);
  EXPECT_EQ(entries[1].window, kOtherWindow);
  EXPECT_EQ(entries[1].record.sequence, started.load());
  EXPECT_FALSE(session_.DispatcherRunning());
}

// Each session is destroyed while its dispatcher is running and a request is still pending;
// destruction must not notify the sink.
TEST(GatewaySessionLifetimeTest, DestroyingASessionStopsItsDispatcher) {
  UdpTestPeer peer;
  test::RecordingSink sink;
  test::FakeClock clock;
  for (int i = 0; i < 10; ++i) {
    GatewaySession session(&sink, clock);
    session.SetServerAddress(peer.Address());
    ASSERT_NE(session.SendCommand(kWindow, CMD_KEEP_ALIVE), 0u);
    EXPECT_TRUE(session.DispatcherRunning());
  }
  EXPECT_EQ(sink.Count(), 0u);
}

}  // namespace
}  // namespace yarro
