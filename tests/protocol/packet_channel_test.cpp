// SPDX-License-Identifier: MIT
#include "protocol/packet_channel.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/fake_random.h"
#include "tests/support/gateway_datagrams.h"
#include "tests/support/udp_test_peer.h"

namespace yarro {
namespace {

using test::Bytes;

// Cipher key installed on every fixture channel by OpenOn; test::ClientBody and
// test::ServerDatagram take the same key, so the peer side can decipher what the channel sends and
// encipher what it receives.
const std::uint8_t kKey[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};

// Each test starts with channel_ opened toward the loopback peer_ under the account "cafe_01" and
// keyed with kKey.
class PacketChannelTest : public ::testing::Test {
 protected:
  void SetUp() override { OpenOn(peer_, "cafe_01"); }

  // Can be called again on a channel that is already open, as SixteenCharacterAccountFillsTheField
  // does, to change the account for later datagrams.
  void OpenOn(test::UdpTestPeer& peer, std::string_view account) {
    const SocketAddress address = peer.Address();
    // Open and SetKey run under one ChannelLock, in the same way SendCommand holds the lock across
    // build, fill, encipher and send.
    ChannelLock hold(channel_);
    channel_.Open(&address, kClientVersionMajor, kClientVersionMinor, account);
    channel_.SetKey(kKey);
  }

  // Builds, enciphers and sends one datagram; returns Send's result.
  int SendCommand(std::uint16_t command, const Bytes& body, bool encipher = true) {
    // BuildHeader has to come first: it sets the body length and the header, and only then does
    // Body() point at room for the body. A refused build returns -2, which cannot be mistaken for
    // Send's own -1.
    ChannelLock hold(channel_);
    if (!channel_.BuildHeader(static_cast<std::uint32_t>(body.size()), command)) return -2;
    std::copy(body.begin(), body.end(), channel_.Body());
    // With encipher false the body goes out exactly as copied; the SignIn row of the length table
    // depends on this.
    if (encipher) channel_.EncryptBody();
    return channel_.Send();
  }

  Bytes SendAndCapture(std::uint16_t command, const Bytes& body, bool encipher = true) {
    // The count is taken before sending, so the wait below is for this datagram and not for one
    // sent earlier.
    const std::size_t before = peer_.Count();
    EXPECT_GT(SendCommand(command, body, encipher), 0);
    EXPECT_TRUE(peer_.WaitForCount(before + 1));
    return peer_.Datagrams().back().bytes;
  }

  // Receive until something usable arrives or about a second has passed.
  int ReceiveSoon() {
    // Any nonzero result ends the loop: a datagram length, or -1 when the channel has failed. Zero
    // means nothing usable yet, so a dropped datagram does not stop the loop.
    for (int i = 0; i < 10; ++i) {
      const int r = channel_.Receive();
      if (r != 0) return r;
    }
    return 0;
  }

  test::UdpTestPeer peer_;
  PacketChannel channel_;
};

// Traced for a 4-byte body. Byte 0 is 0x02, and bytes 1 and 2 are the client version. Next come
// the command and the sequence. The account fills offsets 7 to 22, padded with zeros, and the
// big-endian total length sits at 23. The enciphered body starts at 25, and the last byte is 0x03.
TEST_F(PacketChannelTest, HeaderFieldsAndTrailer) {
  const Bytes sent = SendAndCapture(CMD_VERSION_CHECK, {0, 1, 0, 4});
  ASSERT_EQ(sent.size(), 42u);
  EXPECT_EQ(sent[0], 0x02);
  EXPECT_EQ(sent[1], 1);
  EXPECT_EQ(sent[2], 4);
  EXPECT_EQ(test::CommandOf(sent), CMD_VERSION_CHECK);
  EXPECT_EQ(test::SequenceOf(sent), channel_.LastSequence());
  // Shorter accounts are padded with zeros up to the full 16 bytes.
  EXPECT_EQ(std::string(sent.begin() + 7, sent.begin() + 23), std::string("cafe_01\0\0\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(ReadBig16(sent.data() + 23), 42);
  EXPECT_EQ(sent.back(), 0x03);
  // Deciphering the sent body under kKey gives back exactly the four bytes that were copied in.
  EXPECT_EQ(test::ClientBody(sent, kKey), (Bytes{0, 1, 0, 4}));
}

TEST_F(PacketChannelTest, SixteenCharacterAccountFillsTheField) {
  // A 19-character account keeps only its first 16 characters and fills the field with no
  // terminating zero.
  OpenOn(peer_, "abcdefghijklmnopXYZ");  // cut at 16
  const Bytes sent = SendAndCapture(CMD_KEEP_ALIVE, Bytes(16, 'a'));
  EXPECT_EQ(std::string(sent.begin() + 7, sent.begin() + 23), "abcdefghijklmnop");
  // The length field agrees with the number of bytes actually on the wire.
  EXPECT_EQ(ReadBig16(sent.data() + 23), sent.size());
}

// body is the plain body size passed to BuildHeader, and datagram is the expected total on the
// wire. With encipher false the body is sent uncopied by the cipher.
struct LengthCase {
  const char* name;
  std::uint16_t command;
  std::size_t body;
  bool encipher;
  std::size_t datagram;
};

class DatagramLengthTest : public PacketChannelTest, public ::testing::WithParamInterface<LengthCase> {};

// Both the captured size and the length field at offset 23 must match the table row.
TEST_P(DatagramLengthTest, TotalLength) {
  const LengthCase& c = GetParam();
  const Bytes sent = SendAndCapture(c.command, Bytes(c.body, 0x41), c.encipher);
  EXPECT_EQ(sent.size(), c.datagram);
  EXPECT_EQ(ReadBig16(sent.data() + 23), c.datagram);
}

// Unenciphered, the 96-byte sign-in body plus 26 bytes of framing makes 122. Enciphered bodies of
// 1 or 4, 16 and 1000 bytes take 16, 32 and 1016 bytes on the wire. A 1000-byte body is the
// largest that BuildHeader accepts.
INSTANTIATE_TEST_SUITE_P(Table, DatagramLengthTest,
                         ::testing::Values(LengthCase{"VersionCheck", CMD_VERSION_CHECK, 4, true, 42},
                                           LengthCase{"KeepAlive", CMD_KEEP_ALIVE, 16, true, 58},
                                           LengthCase{"SignIn", CMD_SIGN_IN, 96, false, 122},
                                           LengthCase{"ForcedSignOutAck", CMD_FORCED_SIGN_OUT, 1, true, 42},
                                           LengthCase{"LargestBody", CMD_SIGN_OUT, 1000, true, 1042}),
                         [](const auto& row) { return std::string(row.param.name); });

// A keep-alive goes out first so that Send has a previous datagram it could wrongly repeat.
TEST_F(PacketChannelTest, BodiesOverAThousandBytesAreNotBuilt) {
  SendAndCapture(CMD_KEEP_ALIVE, Bytes(16, 1));
  const std::uint16_t before = channel_.LastSequence();
  ChannelLock hold(channel_);
  // One byte over the 1000-byte limit is refused.
  EXPECT_FALSE(channel_.BuildHeader(1001, CMD_KEEP_ALIVE));
  // Nothing was built, so nothing (least of all the last datagram) goes out.
  EXPECT_EQ(channel_.Send(), -1);
  // The refused build did not use up a sequence number.
  EXPECT_EQ(channel_.LastSequence(), before);
}

// First number random (0 redrawn), then counting up, 0xFFFF followed by 1.
TEST(PacketChannelSequenceTest, RandomNonZeroStartCountingUpAndSkippingZero) {
  // The scripted draws are chosen so the first number comes out as 0xFFFE. Four sends therefore
  // cross the wrap: 0xFFFE, 0xFFFF, then 1, because 0 is skipped, then 2.
  test::FakeRandom random({0, 0, 0, 0, 0xAB, 0xCD, 0xFF, 0xFE});
  test::UdpTestPeer peer;
  PacketChannel channel(random);
  const SocketAddress address = peer.Address();
  std::vector<std::uint16_t> numbers;
  for (int i = 0; i < 4; ++i) {
    ChannelLock hold(channel);
    // Only the first pass opens the channel; the later passes reuse it, each taking and dropping
    // its own lock.
    if (i == 0) channel.Open(&address, 1, 4, "a");
    ASSERT_TRUE(channel.BuildHeader(1, CMD_KEEP_ALIVE));
    channel.EncryptBody();
    ASSERT_GT(channel.Send(), 0);
    numbers.push_back(channel.LastSequence());
  }
  EXPECT_EQ(numbers, (std::vector<std::uint16_t>{0xFFFE, 0xFFFF, 1, 2}));
}

// Default-constructed channels use real randomness. Eight unopened channels must not all start at
// the same number, and this check allows for the odd coincidence.
TEST(PacketChannelSequenceTest, FirstNumbersDifferBetweenChannels) {
  std::set<std::uint16_t> first;
  for (int i = 0; i < 8; ++i) {
    PacketChannel channel;
    ChannelLock hold(channel);
    ASSERT_TRUE(channel.BuildHeader(0, CMD_KEEP_ALIVE));
    // The body starts at offset 25, so Body() - 20 is offset 5, where the header holds the
    // sequence number.
    EXPECT_NE(ReadBig16(channel.Body() - 20), 0);
    first.insert(ReadBig16(channel.Body() - 20));
  }
  EXPECT_GT(first.size(), 1u);
}

// For CMD_SYSTEM_MESSAGE the caller writes the push's number into the header itself. The ack is
// neither stored nor counted, so the next keep-alive is exactly one past the previous keep-alive.
TEST_F(PacketChannelTest, SystemMessageAckTakesNoNumber) {
  SendAndCapture(CMD_KEEP_ALIVE, Bytes(16, 1));
  const std::uint16_t keepAlive = channel_.LastSequence();
  {
    ChannelLock hold(channel_);
    ASSERT_TRUE(channel_.BuildHeader(10, CMD_SYSTEM_MESSAGE));
    WriteBig16(0x4242, channel_.Body() - 20);  // the push's own number
    channel_.EncryptBody();
    ASSERT_GT(channel_.Send(), 0);
  }
  ASSERT_TRUE(peer_.WaitForCount(2));
  EXPECT_EQ(test::SequenceOf(peer_.Datagrams().back().bytes), 0x4242);
  EXPECT_EQ(channel_.StoredCopyCount(), 1u) << "acknowledgements are not kept for resending";
  const Bytes next = SendAndCapture(CMD_KEEP_ALIVE, Bytes(16, 1));
  EXPECT_EQ(test::SequenceOf(next), static_cast<std::uint16_t>(keepAlive + 1));
}

// Two datagrams built within the same second must not share random bytes.
TEST_F(PacketChannelTest, SameBodyTwiceWithinASecondEnciphersDifferently) {
  // Only offset 25 to the end is compared, the enciphered body and the trailer. The header differs
  // anyway because of the sequence number, and that must not be what makes the two unequal.
  const Bytes first = SendAndCapture(CMD_VERSION_CHECK, {0, 1, 0, 4});
  const Bytes second = SendAndCapture(CMD_VERSION_CHECK, {0, 1, 0, 4});
  EXPECT_NE(Bytes(first.begin() + 25, first.end()), Bytes(second.begin() + 25, second.end()));
}

// A stored copy is resent byte for byte: same sequence, same cipher text. Releasing it succeeds
// once, and after that both release and resend report that the id is unknown.
TEST_F(PacketChannelTest, RequestsAreKeptAndResentUnchanged) {
  const Bytes sent = SendAndCapture(CMD_KEEP_ALIVE, Bytes(16, 1));
  const std::uint32_t id = channel_.LastCopyId();
  EXPECT_NE(id, 0u);
  EXPECT_TRUE(channel_.Resend(id));
  ASSERT_TRUE(peer_.WaitForCount(2));
  EXPECT_EQ(peer_.Datagrams()[1].bytes, sent);

  EXPECT_TRUE(channel_.ReleaseCopy(id));
  EXPECT_FALSE(channel_.ReleaseCopy(id));
  EXPECT_FALSE(channel_.Resend(id));
  // A forced-sign-out acknowledgement is not stored either, so the store stays empty.
  SendAndCapture(CMD_FORCED_SIGN_OUT, {0});
  EXPECT_EQ(channel_.StoredCopyCount(), 0u);
}

// The reply carries the sequence of the stored request. Receive returns the whole datagram length
// and leaves the raw bytes in ReceivedPacket. Only DecryptReceived fills PlainBody.
TEST_F(PacketChannelTest, ReplyToAStoredRequestIsReceivedAndDeciphered) {
  const Bytes sent = SendAndCapture(CMD_KEEP_ALIVE, Bytes(16, 1));
  const Bytes reply = test::ServerDatagram(CMD_KEEP_ALIVE, test::SequenceOf(sent), kKey, {'3', '0'});
  peer_.SendTo(peer_.Datagrams().back().from, reply);
  ASSERT_EQ(ReceiveSoon(), static_cast<int>(reply.size()));
  EXPECT_EQ(Bytes(channel_.ReceivedPacket(), channel_.ReceivedPacket() + reply.size()), reply);
  EXPECT_EQ(channel_.PlainBody(), nullptr) << "not deciphered yet";
  ASSERT_TRUE(channel_.DecryptReceived());
  EXPECT_EQ(Bytes(channel_.PlainBody(), channel_.PlainBody() + channel_.PlainLength()), (Bytes{'3', '0'}));
}

struct IgnoredCase {
  const char* name;
  Bytes datagram;
};

class IgnoredDatagramTest : public PacketChannelTest, public ::testing::WithParamInterface<IgnoredCase> {};

// Each is followed by a good push, which must be the first thing received.
TEST_P(IgnoredDatagramTest, IsDroppedAtReceive) {
  SendAndCapture(CMD_KEEP_ALIVE, Bytes(16, 1));
  const SocketAddress client = peer_.Datagrams().back().from;
  Bytes bad = GetParam().datagram;
  // Rows marked 0xEEEE get the live request's number written at offset 5, so they are dropped for
  // their size and not for an unknown sequence. The size guard skips rows too short to hold the
  // number, such as the empty one.
  if (bad.size() > 6 && test::SequenceOf(bad) == 0xEEEE) WriteBig16(channel_.LastSequence(), bad.data() + 5);
  peer_.SendTo(client, bad);
  const Bytes push = test::ServerDatagram(CMD_SYSTEM_MESSAGE, 7, kKey, {1});
  // Number 7 matches no request, yet the push is accepted, while requests and replies must match a
  // stored sequence.
  peer_.SendTo(client, push);
  // Receiving exactly the push's length proves the bad datagram before it was dropped and never
  // returned.
  EXPECT_EQ(ReceiveSoon(), static_cast<int>(push.size()));
}

// 0xEEEE stands for the sequence number of the request just sent.
INSTANTIATE_TEST_SUITE_P(
    Table, IgnoredDatagramTest,
    ::testing::Values(IgnoredCase{"UnknownSequence", test::RawServerDatagram(CMD_KEEP_ALIVE, 0x1234, 40)},
                      IgnoredCase{"TenBytes", test::RawServerDatagram(CMD_KEEP_ALIVE, 0xEEEE, 10)},
                      IgnoredCase{"Empty", Bytes{}},
                      IgnoredCase{"Over5120Bytes", test::RawServerDatagram(CMD_KEEP_ALIVE, 0xEEEE, 5121)},
                      IgnoredCase{"PushOver5120Bytes", test::RawServerDatagram(CMD_SYSTEM_MESSAGE, 1, 6000)}),
    [](const auto& row) { return std::string(row.param.name); });

// 11 and 5120 bytes are both accepted at Receive. Each carries the live sequence, whose stored
// copy is still held after the first reply.
TEST_F(PacketChannelTest, SizeLimitsAreInclusive) {
  SendAndCapture(CMD_KEEP_ALIVE, Bytes(16, 1));
  const SocketAddress client = peer_.Datagrams().back().from;
  for (std::size_t size : {std::size_t{11}, std::size_t{5120}}) {
    peer_.SendTo(client, test::RawServerDatagram(CMD_KEEP_ALIVE, channel_.LastSequence(), size));
    EXPECT_EQ(ReceiveSoon(), static_cast<int>(size));
    // 11 to 25 bytes hold under 16 bytes of body: never a valid one.
    if (size == 11) {
      EXPECT_FALSE(channel_.DecryptReceived());
    }
  }
}

TEST_F(PacketChannelTest, DatagramFromAnotherAddressIsIgnored) {
  SendAndCapture(CMD_KEEP_ALIVE, Bytes(16, 1));
  // The stranger sends to the same client port from a different address.
  const SocketAddress client = peer_.Datagrams().back().from;
  test::UdpTestPeer stranger;
  stranger.SendTo(client, test::ServerDatagram(CMD_SYSTEM_MESSAGE, 7, kKey, {1}));
  // The foreign datagram yields 0, not -1, and the channel goes on accepting the real server.
  EXPECT_EQ(ReceiveSoon(), 0);
  const Bytes push = test::ServerDatagram(CMD_FORCED_SIGN_OUT, 8, kKey, {1});
  peer_.SendTo(client, push);
  EXPECT_EQ(ReceiveSoon(), static_cast<int>(push.size()));
}

// Closing the peer makes the resend draw a port-unreachable error. From then on Receive returns -1
// and the channel reports closed.
TEST_F(PacketChannelTest, ClosedServerPortFailsTheReceiveAndTheNextHeaderMakesANewSocket) {
  SendAndCapture(CMD_KEEP_ALIVE, Bytes(16, 1));
  const SocketAddress firstClient = peer_.Datagrams().back().from;
  const std::uint16_t firstSequence = channel_.LastSequence();
  const std::uint16_t port = peer_.Address().port;
  peer_.Close();

  ASSERT_TRUE(channel_.Resend(channel_.LastCopyId()));  // draws the port-unreachable
  EXPECT_EQ(ReceiveSoon(), -1);
  EXPECT_FALSE(channel_.IsOpen());
  EXPECT_EQ(channel_.Receive(), -1);

  // The peer is reopened on the same port so the next datagram can be caught.
  test::UdpTestPeer reopened(port);
  const std::size_t before = reopened.Count();
  // BuildHeader on the closed channel opens a new socket, so the source port changes. The sequence
  // counter simply continues at firstSequence + 1.
  ASSERT_GT(SendCommand(CMD_KEEP_ALIVE, Bytes(16, 1)), 0);
  ASSERT_TRUE(reopened.WaitForCount(before + 1));
  const test::UdpTestPeer::Datagram next = reopened.Datagrams().back();
  EXPECT_NE(next.from.port, firstClient.port) << "a new socket";
  EXPECT_EQ(test::SequenceOf(next.bytes), static_cast<std::uint16_t>(firstSequence + 1));
}

// Snapshot copies the received packet and the sequence counter but no socket and no stored copies.
// Deciphering the copy leaves the session's channel undeciphered and its store unchanged.
TEST_F(PacketChannelTest, SnapshotIsDetached) {
  SendAndCapture(CMD_KEEP_ALIVE, Bytes(16, 1));
  const Bytes push = test::ServerDatagram(CMD_SYSTEM_MESSAGE, 7, kKey, {'h', 'i'});
  peer_.SendTo(peer_.Datagrams().back().from, push);
  ASSERT_GT(ReceiveSoon(), 0);

  std::unique_ptr<PacketChannel> snapshot = channel_.Snapshot();
  EXPECT_FALSE(snapshot->IsOpen());
  EXPECT_EQ(snapshot->StoredCopyCount(), 0u);
  EXPECT_EQ(snapshot->Receive(), -1);
  EXPECT_EQ(snapshot->LastSequence(), channel_.LastSequence());
  ASSERT_TRUE(snapshot->DecryptReceived());
  EXPECT_EQ(Bytes(snapshot->PlainBody(), snapshot->PlainBody() + snapshot->PlainLength()), (Bytes{'h', 'i'}));
  // The session's own channel is untouched by reading the snapshot.
  EXPECT_EQ(channel_.PlainBody(), nullptr);
  EXPECT_EQ(channel_.StoredCopyCount(), 1u);
}

// ReleaseChannel frees the buffers and the stored copies but keeps the socket open. Receive
// therefore returns 0 (nothing pending), not the -1 of a closed channel.
TEST_F(PacketChannelTest, ReleaseChannelDropsBuffersAndCopies) {
  SendAndCapture(CMD_KEEP_ALIVE, Bytes(16, 1));
  channel_.ReleaseChannel();
  EXPECT_EQ(channel_.StoredCopyCount(), 0u);
  EXPECT_EQ(channel_.Body(), nullptr);
  EXPECT_EQ(channel_.PlainBody(), nullptr);
  EXPECT_EQ(channel_.Receive(), 0) << "the socket stays";
}

}  // namespace
}  // namespace yarro
