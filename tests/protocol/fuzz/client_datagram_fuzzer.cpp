// SPDX-License-Identifier: MIT
// libFuzzer target: any bytes as a datagram from the gateway server, taken
// the way the client takes it: received on a real loopback socket by a
// PacketChannel (length and sender checks, the reply-to-a-kept-request
// check), its header read, its body deciphered, a push snapshotted, and the
// deciphered body handed to every reply and push reader. Because random bytes
// almost never decipher, the readers also get the datagram's body bytes as
// they are, as if they had deciphered to that. The readers see an exact-size
// copy, so that reading one byte past the body is an address-sanitizer error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/udp_socket.h"
#include "protocol/packet_channel.h"
#include "protocol/reply_readers.h"
#include "tests/protocol/fuzz/client_fuzz_channel.h"
#include "tests/support/fake_random.h"

namespace {

using yarro::PacketChannel;

void ReadAll(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> body(data, data + size);
  const std::uint8_t* p = body.empty() ? nullptr : body.data();
  (void)yarro::ReadSignInReply(p, body.size());
  (void)yarro::ReadVersionNotice(p, body.size());
  (void)yarro::ReadKeepAlivePeriod(p, body.size(), yarro::kFirstKeepAliveSeconds);
  (void)yarro::ReadPasswordChangeReply(p, body.size());
  (void)yarro::ReadSystemMessage(p, body.size());
  (void)yarro::IsForcedSignOut(p, body.size());
}

// A channel signed in to a "server" socket on 127.0.0.1, with one keep-alive
// sent and its copy kept.
class Link {
 public:
  Link() : random_({yarro::fuzz::kSequenceByte}), channel_(random_) {
    if (!server_.Open() || !server_.Bind(yarro::LoopbackAddress(0))) std::abort();
    const yarro::SocketAddress serverAddress = *server_.LocalAddress();
    channel_.Open(&serverAddress, yarro::kClientVersionMajor, yarro::kClientVersionMinor, "fuzz");
    channel_.SetKey(yarro::fuzz::kChannelKey);
    yarro::ChannelLock hold(channel_);
    if (!channel_.BuildHeader(0, yarro::fuzz::kKeptCommand)) std::abort();
    channel_.EncryptBody();
    if (channel_.Send() <= 0 || channel_.LastSequence() != yarro::fuzz::kKeptSequence) std::abort();
    std::uint8_t request[PacketChannel::kBufferSize];
    const auto got = server_.Receive(request, sizeof request);
    if (got.status != yarro::UdpSocket::ReceiveStatus::kDatagram) std::abort();
    client_ = got.from;
  }

  void Deliver(const std::uint8_t* data, std::size_t size) {
    if (server_.SendTo(client_, data, size) < 0) return;  // longer than UDP carries
    const int received = channel_.Receive();
    if (received <= 0) return;
    if (static_cast<std::uint32_t>(received) != channel_.ReceivedLength()) std::abort();
    std::uint16_t command = 0, sequence = 0;
    if (!channel_.ReceivedHeader(command, sequence)) return;
    // A push is read from a snapshot, as the dispatcher hands it to a window.
    auto snapshot = yarro::IsPushCommand(command) ? channel_.Snapshot() : nullptr;
    PacketChannel& reader = snapshot ? *snapshot : channel_;
    if (!reader.DecryptReceived()) {
      if (reader.PlainBody() != nullptr || reader.PlainLength() != 0) std::abort();
      return;
    }
    if (reader.PlainLength() + yarro::datagram::kReplyOverhead > static_cast<std::uint32_t>(received)) std::abort();
    ReadAll(reader.PlainBody(), reader.PlainLength());
  }

 private:
  yarro::test::FakeRandom random_;
  PacketChannel channel_;
  yarro::UdpSocket server_;
  yarro::SocketAddress client_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Link link;
  link.Deliver(data, size);
  if (size > yarro::datagram::kReplyOverhead) {
    ReadAll(data + yarro::datagram::kReplyBodyOffset, size - yarro::datagram::kReplyOverhead);
  }
  return 0;
}
