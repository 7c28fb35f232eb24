// SPDX-License-Identifier: MIT
// libFuzzer target: any bytes as what a client sends the gateway server. The
// datagram is parsed in-process (ParseClientDatagram, Decipher), then sent
// to a whole GatewayServer serving on 127.0.0.1 from a database in a scratch
// directory, in a thread of this process, so that the sanitizers watch
// everything it does with the datagram. After each input the target's own
// signed-in client sends a keep-alive and waits for its reply: the server
// has handled the input by then, and a server that stops answering is a
// fault (the target aborts).
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/udp_socket.h"
#include "tests/support/client_datagrams.h"
#include "tests/tools/gatewayd/fuzz/server_fuzz_input.h"
#include "tools/gatewayd/gateway_database.h"
#include "tools/gatewayd/gateway_server.h"
#include "tools/gatewayd/server_datagram.h"

namespace {

using yarro::test::Bytes;
namespace fuzz = yarro::fuzz;
namespace gatewayd = yarro::gatewayd;

constexpr int kReplyWaitMs = 300;
constexpr int kSignInTries = 3;
constexpr int kSignInWaitMs = 3000;

void Send(yarro::UdpSocket& socket, const Bytes& datagram) { socket.Send(datagram.data(), datagram.size()); }

gatewayd::Hash AsHash(const Bytes& bytes) {
  gatewayd::Hash hash{};
  std::copy_n(bytes.begin(), hash.size(), hash.begin());
  return hash;
}

class ServerUnderTest {
 public:
  ServerUnderTest() : passwordHash2_(yarro::test::PasswordHash2(fuzz::kPassword)) {
    std::string pattern = (std::filesystem::temp_directory_path() / "yarro-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) abort();
    root_ = pattern;
    const std::string file = (root_ / "gateway.db").string();
    admin_.emplace(*gatewayd::GatewayDatabase::Open(file));
    admin_->AddAccount(fuzz::kOwnAccount, AsHash(passwordHash2_));
    admin_->AddAccount(fuzz::kSeedAccount, AsHash(passwordHash2_));
    serverDatabase_.emplace(*gatewayd::GatewayDatabase::Open(file));
    gatewayd::ServerOptions options;
    options.port = 0;
    server_.emplace(*serverDatabase_, options);
    if (!server_->Bind()) abort();
    const yarro::SocketAddress address = yarro::LoopbackAddress(server_->BoundPort());
    thread_ = std::thread([this] { server_->Run(stop_); });
    for (yarro::UdpSocket* socket : {&own_, &stranger_}) {
      if (!socket->Open() || !socket->Connect(address)) abort();
    }
    SignIn();
  }

  ~ServerUnderTest() {
    stop_.store(true);
    thread_.join();
    server_.reset();
    serverDatabase_.reset();
    admin_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }

  void Take(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    if (data[0] % 2 == fuzz::kRawDatagram) {
      stranger_.Send(data + 1, size - 1);
    } else if (size >= 1 + fuzz::kSessionCommandSize) {
      const auto command = yarro::ReadBig16(data + 1);
      const Bytes plain(data + 1 + fuzz::kSessionCommandSize, data + size);
      if (plain.size() <= gatewayd::kMaxClientBody) {
        Send(own_, yarro::test::SessionRequest(command, ++sequence_, fuzz::kOwnAccount, plain, sessionKey_));
      }
    }
    // The input may have signed the target's client out, changed its
    // password or taken its session over: then it starts again.
    if (!KeepAliveAnswered()) {
      admin_->SetPasswordHash2(fuzz::kOwnAccount, AsHash(passwordHash2_));
      SignIn();
    }
  }

 private:
  // Waits for the datagram answering `sequence` on the own client's socket;
  // other datagrams (answers to inputs, pushes) are passed over.
  std::optional<Bytes> Answer(std::uint16_t command, std::uint16_t sequence, int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    std::uint8_t buffer[yarro::PacketChannel::kBufferSize];
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || own_.WaitReadable(static_cast<int>(left.count())) !=
                                   yarro::UdpSocket::WaitResult::kReadable) {
        return std::nullopt;
      }
      const auto got = own_.Receive(buffer, sizeof buffer);
      if (got.status != yarro::UdpSocket::ReceiveStatus::kDatagram || got.length < yarro::datagram::kMinReceived ||
          got.length > sizeof buffer) {
        continue;
      }
      if (yarro::ReadBig16(buffer + yarro::datagram::kCommandOffset) == command &&
          yarro::ReadBig16(buffer + yarro::datagram::kSequenceOffset) == sequence) {
        return Bytes(buffer, buffer + got.length);
      }
    }
  }

  bool KeepAliveAnswered() {
    Send(own_, yarro::test::SessionRequest(yarro::CMD_KEEP_ALIVE, ++sequence_, fuzz::kOwnAccount, {}, sessionKey_));
    return Answer(yarro::CMD_KEEP_ALIVE, sequence_, kReplyWaitMs).has_value();
  }

  void SignIn() {
    const std::uint8_t machineId[16] = {'f', 'u', 'z', 'z'};
    for (int i = 0; i < kSignInTries; ++i) {
      Send(own_, yarro::test::SignInRequest(++sequence_, fuzz::kOwnAccount, passwordHash2_, machineId));
      const auto answer = Answer(yarro::CMD_SIGN_IN, sequence_, kSignInWaitMs);
      if (!answer) continue;
      const auto body = yarro::test::ServerBody(answer->data(), answer->size(), passwordHash2_.data());
      if (!body) continue;
      const yarro::SignInReply reply = yarro::ReadSignInReply(body->data(), body->size());
      if (!reply.SignedIn()) continue;
      std::memcpy(sessionKey_, reply.sessionKey, sizeof sessionKey_);
      return;
    }
    std::fprintf(stderr, "the server no longer signs its client in\n");
    abort();
  }

  std::filesystem::path root_;
  const Bytes passwordHash2_;
  std::optional<gatewayd::GatewayDatabase> admin_, serverDatabase_;
  std::optional<gatewayd::GatewayServer> server_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  yarro::UdpSocket own_, stranger_;
  std::uint16_t sequence_ = 1;
  std::uint8_t sessionKey_[16] = {};
};

// What the server does first with any datagram, in-process.
void Parse(const std::uint8_t* data, std::size_t size) {
  const auto parsed = gatewayd::ParseClientDatagram(data, size);
  if (!parsed) return;
  if (parsed->body.size() + gatewayd::kClientOverhead != size) abort();
  static const std::uint8_t kKey[16] = {1, 2, 3};
  (void)gatewayd::Decipher(parsed->body, kKey);
  if (parsed->body.size() > 16) {
    (void)gatewayd::Decipher(std::vector<std::uint8_t>(parsed->body.begin() + 16, parsed->body.end()),
                             parsed->body.data());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ServerUnderTest server;
  if (size > 0 && data[0] % 2 == fuzz::kRawDatagram) Parse(data + 1, size - 1);
  server.Take(data, size);
  return 0;
}
