// SPDX-License-Identifier: MIT
#include "tools/gatewayd/sign_in_service.h"

#include <algorithm>
#include <cstdlib>

#include "platform/random_source.h"
#include "protocol/body_layout.h"
#include "protocol/commands.h"
#include "tools/gatewayd/log_text.h"
#include "tools/gatewayd/udp_socket.h"

namespace yarro::gatewayd {
namespace {

// The request body: the 16-byte sign-in key in clear, then the 69-byte
// sign-in block enciphered under it (80 bytes).
constexpr std::size_t kSignInKeySize = 16;
constexpr std::size_t kSignInBodySize = 96;
constexpr std::size_t kSignInBlockSize = 69;
// In the block: the password's second hash first, the machine id last.
constexpr std::size_t kBlockPasswordHash2 = 0;
constexpr std::size_t kBlockMachineId = 53;

bool IsZero(const Hash& id) {
  return std::all_of(id.begin(), id.end(), [](std::uint8_t b) { return b == 0; });
}

std::string HexText(const Hash& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t b : bytes) {
    text += kHex[b >> 4];
    text += kHex[b & 15];
  }
  return text;
}

}  // namespace

std::uint8_t SignInService::Result(const ClientDatagram& request, const Hash& passwordHash2, const Hash& machineId,
                                   const sockaddr_in& from, const ServerSettings& settings) {
  if (!settings.signInResult.empty()) {
    return static_cast<std::uint8_t>(std::strtoul(settings.signInResult.c_str(), nullptr, 0));
  }
  if (settings.maintenance) return 2;
  if (std::pair<int, int>(request.versionMajor, request.versionMinor) < settings.minVersion) return 3;
  const auto account = database_.FindAccount(request.account);
  if (!account) return 0xF1;
  if (account->refused) return 4;
  if (account->frozen) return 5;
  if (!account->registeredAddress.empty() && account->registeredAddress != HostText(from)) return 0xF2;
  if (account->passwordHash2 != passwordHash2) return 0xF4;
  // A client that restarts (crash, update, reconnect) signs in again from
  // the same machine before its old session has timed out: that sign-in
  // takes the session over. A zero id names no machine and matches none.
  const Session* existing = sessions_.Find(request.account);
  const bool sameMachine = existing != nullptr && !IsZero(machineId) && existing->machineId == machineId;
  if (existing != nullptr && !SameAddress(existing->address, from) && !sameMachine && !settings.kickDuplicate) {
    return 0xF3;
  }
  return 0;
}

void SignInService::OpenSession(const ClientDatagram& request, const Hash& machineId, const sockaddr_in& from,
                                const Hash& key, std::uint64_t nowMs) {
  if (const Session* existing = sessions_.Find(request.account)) {
    // The same machine's (or address's) earlier session belongs to a client
    // that is gone or is this one: it is replaced without a forced
    // sign-out. Another machine's is forced out.
    const bool sameMachine = !IsZero(machineId) && existing->machineId == machineId;
    if (!SameAddress(existing->address, from) && !sameMachine) pushes_.ForceOut(*existing, 0, nowMs);
  }
  Session session;
  session.account = request.account;
  session.address = from;
  session.key = key;
  SystemRandom().Fill(reinterpret_cast<std::uint8_t*>(&session.nextPushSequence), sizeof session.nextPushSequence);
  if (session.nextPushSequence == 0) session.nextPushSequence = 1;
  session.lastSequence = request.sequence;
  session.machineId = machineId;
  Session& opened = sessions_.Open(std::move(session), AddressText(from) + " machine=" + HexText(machineId), nowMs);
  // Messages waiting for the earlier session's acknowledgement go out
  // again under the new key; the ones still in the outbox follow.
  pushes_.FollowSession(opened, nowMs);
  outbox_.AccountSignedIn(request.account);
}

std::optional<std::vector<std::uint8_t>> SignInService::Handle(const ClientDatagram& request,
                                                                const sockaddr_in& from,
                                                                const ServerSettings& settings,
                                                                std::uint64_t nowMs) {
  if (request.body.size() != kSignInBodySize) return std::nullopt;
  const std::vector<std::uint8_t> sealed(request.body.begin() + kSignInKeySize, request.body.end());
  const auto block = Decipher(sealed, request.body.data());
  if (!block || block->size() != kSignInBlockSize) return std::nullopt;
  Hash passwordHash2{};
  std::copy_n(block->begin() + kBlockPasswordHash2, passwordHash2.size(), passwordHash2.begin());
  Hash machineId{};
  std::copy_n(block->begin() + kBlockMachineId, machineId.size(), machineId.begin());

  const std::uint8_t result = Result(request, passwordHash2, machineId, from, settings);
  std::vector<std::uint8_t> plain(body_layout::kSignInReplySize, 0);
  plain[body_layout::kSignInResult] = result;
  if (result == 0 || result == 1) {
    Hash key{};
    SystemRandom().Fill(key.data(), key.size());
    OpenSession(request, machineId, from, key, nowMs);
    std::copy(key.begin(), key.end(), plain.begin() + body_layout::kSignInSessionKey);
  }
  LogLine("signin " + request.account + " from " + AddressText(from) + " result=" + std::to_string(result));
  return BuildServerDatagram(CMD_SIGN_IN, request.sequence, Encipher(plain, passwordHash2.data()));
}

}  // namespace yarro::gatewayd
