// SPDX-License-Identifier: MIT
// The sink between a real GatewaySession and real windows, with a UDP peer
// on loopback playing the gateway server.
#include <gtest/gtest.h>

#include <QThread>
#include <algorithm>
#include <QWidget>

#include "platform/ui/qt_notification_sink.h"
#include "protocol/commands.h"
#include "protocol/gateway_session.h"
#include "tests/support/gateway_datagrams.h"
#include "tests/support/qt_wait.h"
#include "tests/support/udp_test_peer.h"

namespace yarro {
namespace {

const std::uint8_t kZeroKey[16] = {};

TEST(QtNotificationSinkWithSession, ExactlyOneNotificationPerRequestReachesItsWindow) {
  test::UdpTestPeer gateway;
  gateway.SetAnswer([](const test::UdpTestPeer::Datagram& request) {
    return std::vector<test::Bytes>{test::ServerDatagram(test::CommandOf(request.bytes),
                                                         test::SequenceOf(request.bytes), kZeroKey, {'2', '0'})};
  });
  gateway.RepeatAnswers(3);  // every reply arrives three times

  QWidget first;
  QWidget second;
  std::vector<std::uint32_t> firstSeen;
  std::vector<std::uint32_t> secondSeen;
  bool allOnGuiThread = true;
  auto recorder = [&](std::vector<std::uint32_t>& seen) {
    return [&](NotifyCode code, const PendingRequest& record) {
      allOnGuiThread = allOnGuiThread && QThread::currentThread() == QCoreApplication::instance()->thread();
      if (code == NOTIFY_REPLY) seen.push_back(record.sequence);
    };
  };
  const WindowHandle firstHandle = WindowTable::Instance().Add(&first, recorder(firstSeen));
  const WindowHandle secondHandle = WindowTable::Instance().Add(&second, recorder(secondSeen));

  QtNotificationSink sink;
  {
    GatewaySession session(&sink);
    session.SetServerAddress(gateway.Address());
    const std::uint32_t a = session.SendCommand(firstHandle, CMD_KEEP_ALIVE);
    const std::uint32_t b = session.SendCommand(secondHandle, CMD_VERSION_CHECK);
    const std::uint32_t c = session.SendCommand(firstHandle, CMD_KEEP_ALIVE);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_NE(c, 0u);
    ASSERT_TRUE(test::WaitUntil([&] { return firstSeen.size() >= 2 && secondSeen.size() >= 1; }));
    // Long enough for every repeated reply and a resend interval to pass.
    test::WaitUntil([] { return false; }, 1500);
    sink.Close();  // before the session stops its dispatcher from this thread

    std::sort(firstSeen.begin(), firstSeen.end());
    EXPECT_EQ(firstSeen, (std::vector<std::uint32_t>{std::min(a, c), std::max(a, c)}));
    EXPECT_EQ(secondSeen, std::vector<std::uint32_t>{b});
    EXPECT_TRUE(allOnGuiThread);
  }
}

}  // namespace
}  // namespace yarro
