// SPDX-License-Identifier: MIT
#include "platform/udp_socket.h"

#include <gtest/gtest.h>

#include "platform/tick_count.h"

namespace yarro {
namespace {

// Port 0 lets the system choose a free loopback port; EXPECT is used rather than ASSERT because
// this function returns a value.
UdpSocket BoundSocket() {
  UdpSocket socket;
  EXPECT_TRUE(socket.Open());
  EXPECT_TRUE(socket.Bind(LoopbackAddress(0)));
  return socket;
}

TEST(UdpSocketTest, ConnectedSendAndReceiveWithSender) {
  UdpSocket server = BoundSocket(), client = BoundSocket();
  // The server's port is only known after binding, so it is read back through LocalAddress.
  ASSERT_TRUE(client.Connect(*server.LocalAddress()));
  ASSERT_EQ(client.Send("hello", 5), 5);
  ASSERT_EQ(server.WaitReadable(5000), UdpSocket::WaitResult::kReadable);
  char buffer[16];
  const UdpSocket::Received got = server.Receive(buffer, sizeof buffer);
  EXPECT_EQ(got.status, UdpSocket::ReceiveStatus::kDatagram);
  EXPECT_EQ(got.length, 5u);
  // The sender's address comes with the datagram and matches the client's bound address.
  EXPECT_EQ(got.from, *client.LocalAddress());
}

TEST(UdpSocketTest, OversizedDatagramReportsItsWholeLength) {
  UdpSocket server = BoundSocket(), client = BoundSocket();
  ASSERT_TRUE(client.Connect(*server.LocalAddress()));
  const std::string big(6000, 'x');
  ASSERT_EQ(client.Send(big.data(), big.size()), 6000);
  ASSERT_EQ(server.WaitReadable(5000), UdpSocket::WaitResult::kReadable);
  char buffer[100];
  // A 6000-byte datagram read into 100 bytes reports its full length of 6000, not the 100 that
  // fit.
  EXPECT_EQ(server.Receive(buffer, sizeof buffer).length, 6000u);
}

TEST(UdpSocketTest, NothingQueuedIsNotAFailure) {
  UdpSocket socket = BoundSocket();
  EXPECT_EQ(socket.WaitReadable(10), UdpSocket::WaitResult::kTimedOut);
  char buffer[8];
  // An empty queue is kNothing, a separate status from kFailed.
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer).status, UdpSocket::ReceiveStatus::kNothing);
}

// The reason the client connects its socket: a datagram to a closed port
// comes back as a failed receive.
TEST(UdpSocketTest, ClosedPortShowsAsFailedReceiveOnConnectedSocket) {
  SocketAddress closed;
  {
    UdpSocket gone = BoundSocket();
    // The socket closes at the end of the block, leaving behind a port with nothing bound to it.
    closed = *gone.LocalAddress();
  }
  UdpSocket client = BoundSocket();
  ASSERT_TRUE(client.Connect(closed));
  ASSERT_EQ(client.Send("x", 1), 1);
  // The returned ICMP port-unreachable error wakes the socket as readable, and the receive then
  // reports kFailed.
  ASSERT_EQ(client.WaitReadable(5000), UdpSocket::WaitResult::kReadable);
  char buffer[8];
  EXPECT_EQ(client.Receive(buffer, sizeof buffer).status, UdpSocket::ReceiveStatus::kFailed);
}

TEST(UdpSocketTest, ConnectedSocketHearsOnlyItsPeer) {
  UdpSocket server = BoundSocket(), stranger = BoundSocket(), client = BoundSocket();
  ASSERT_TRUE(client.Connect(*server.LocalAddress()));
  ASSERT_EQ(stranger.SendTo(*client.LocalAddress(), "x", 1), 1);
  // Because the client is connected to the server, the stranger's datagram is filtered out and
  // nothing arrives within 200 ms.
  EXPECT_EQ(client.WaitReadable(200), UdpSocket::WaitResult::kTimedOut);
}

TEST(UdpSocketTest, ClosedSocketFailsEveryOperation) {
  UdpSocket socket;
  EXPECT_FALSE(socket.IsOpen());
  EXPECT_EQ(socket.Send("x", 1), -1);
  EXPECT_EQ(socket.WaitReadable(0), UdpSocket::WaitResult::kFailed);
  char buffer[8];
  EXPECT_EQ(socket.Receive(buffer, sizeof buffer).status, UdpSocket::ReceiveStatus::kFailed);
}

TEST(TickCountTest, MovesForwardInMilliseconds) {
  const std::uint32_t start = TickCount();
  timespec pause{0, 30 * 1000 * 1000};
  ::nanosleep(&pause, nullptr);
  // Unsigned subtraction still gives the right difference if the 32-bit count wraps between the
  // two reads.
  const std::uint32_t elapsed = TickCount() - start;
  EXPECT_GE(elapsed, 30u);
  // The upper bound catches a count that moved in the wrong unit or went backwards.
  EXPECT_LT(elapsed, 60000u);
}

}  // namespace
}  // namespace yarro
