// SPDX-License-Identifier: MIT
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cstring>
#include <optional>

#include "platform/builtin_settings.h"
#include "protocol/cipher.h"
#include "protocol/commands.h"
#include "protocol/gateway_session.h"
#include "protocol/machine_id.h"

namespace yarro {
namespace {

// Sign-in block: PasswordHash2, 35 zero bytes, 0x01, a zero, the machine id.
constexpr std::size_t kSignInBlockSize = 69;
constexpr std::size_t kSignInMarkerOffset = 51;
constexpr std::size_t kMachineIdOffset = 53;
// The request body: the sign-in key in clear, then the block enciphered
// under it: 16 + CipherOutputLength(69) = 96 bytes.
constexpr std::size_t kSignInKeySize = 16;
constexpr std::size_t kSignInBodySize = kSignInKeySize + CipherOutputLength(kSignInBlockSize);
static_assert(kSignInBodySize == 96);

// The gateway of the built-in setting (or YARRO_GATEWAY): the first IPv4
// address its name resolves to. nullopt when it does not resolve.
std::optional<SocketAddress> ResolveGateway() {
  const GatewayAddress gateway = GatewaySetting();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(gateway.host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  SocketAddress address;
  address.ip = ntohl(reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  address.port = gateway.port;
  ::freeaddrinfo(found);
  return address;
}

}  // namespace

std::uint32_t GatewaySession::StartSignIn(WindowHandle owner, std::string_view account, const char* password,
                                          std::uint32_t passwordLength, const std::uint8_t* storedHash) {
  if (!socketsReady_) return 0;
  if ((password == nullptr) == (storedHash == nullptr)) return 0;
  // A name that does not resolve is reported at once, as a connection that
  // cannot be made, rather than after five seconds of sending nowhere.
  const auto server = ResolveGateway();
  if (!server) return 0;
  serverAddress_ = *server;

  std::memset(account_, 0, sizeof account_);
  std::memcpy(account_, account.data(), std::min(account.size(), kAccountSize - 1));

  std::memset(password_, 0, sizeof password_);
  if (password != nullptr) {
    std::memcpy(password_, password, std::min<std::size_t>(passwordLength, kPasswordSize));
    passwordLength_ = passwordLength;
    Md5(password, passwordLength, passwordHash_);
    signedInWithHash_ = false;
  } else {
    std::memcpy(passwordHash_, storedHash, kMd5DigestSize);
    passwordLength_ = passwordLength;
    signedInWithHash_ = true;
  }
  Md5(passwordHash_, kMd5DigestSize, passwordHash2_);

  // The machine id lives in the settings store, whose SQLite busy timeout is
  // 5 s: another process holding the store would otherwise stall every resend,
  // push and reply of the dispatcher behind the channel lock for that long.
  std::uint8_t machineId[kMachineIdValueSize] = {};
  ReadMachineId(machineId, random_);

  ChannelLock hold(channel_);
  channel_.Open(&serverAddress_, kClientVersionMajor, kClientVersionMinor, account_);
  if (!channel_.BuildHeader(kSignInBodySize, CMD_SIGN_IN)) return 0;

  std::uint8_t block[kSignInBlockSize] = {};
  std::memcpy(block, passwordHash2_, kMd5DigestSize);
  block[kSignInMarkerOffset] = 0x01;
  std::memcpy(block + kMachineIdOffset, machineId, kMachineIdSize);

  random_.Fill(signInKey_, kSignInKeySize);
  std::uint8_t* body = channel_.Body();
  std::memcpy(body, signInKey_, kSignInKeySize);
  std::size_t sealedLength = 0;
  CipherEncrypt(block, sizeof block, signInKey_, body + kSignInKeySize, sealedLength, random_);
  // The reply comes back under PasswordHash2.
  channel_.SetKey(passwordHash2_);
  if (channel_.Send() <= 0) return 0;
  return StartRequest(owner, CMD_SIGN_IN);
}

}  // namespace yarro
