// SPDX-License-Identifier: MIT
#include "tools/gatewayd/session_requests.h"

#include <algorithm>

#include "protocol/body_layout.h"
#include "protocol/byte_order.h"
#include "protocol/commands.h"
#include "protocol/md5.h"
#include "tools/gatewayd/log_text.h"
#include "tools/gatewayd/udp_socket.h"
#include "tools/gatewayd/wire_text.h"

namespace yarro::gatewayd {
namespace {

// The version the version check reports, in two numbers the client does
// not read.
constexpr std::uint16_t kServerVersionMajor = 1;
constexpr std::uint16_t kServerVersionMinor = 4;
// Password change: MD5 of the current password, then MD5 of the new one.
constexpr std::size_t kPasswordChangeBodySize = 32;
// Sign-out: the password's second hash.
constexpr std::size_t kSignOutBodySize = 16;

// The client numbers its requests one by one (skipping 0 on the wrap), so
// of two numbers less than half the range apart, the one further along is
// the newer.
bool IsNewerSequence(std::uint16_t candidate, std::uint16_t last) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(candidate - last)) > 0;
}

Hash Md5Of(const std::uint8_t* data, std::size_t length) {
  Hash digest{};
  Md5(data, length, digest.data());
  return digest;
}

}  // namespace

bool SessionRequests::Accept(Session& session, const ClientDatagram& request, const sockaddr_in& from,
                             std::uint64_t nowMs) {
  const bool newer = IsNewerSequence(request.sequence, session.lastSequence);
  if (!SameAddress(session.address, from)) {
    // After a lost connection the client goes on from a new socket of the
    // same machine. Only the signed-in client has the session key, so a
    // request that deciphers under it moves the session to the new port;
    // its messages in flight follow. An old datagram of the client replayed
    // from another port is not newer than what the client has sent since,
    // and moves nothing.
    if (session.address.sin_addr.s_addr != from.sin_addr.s_addr || !newer) return false;
    LogLine("session of " + request.account + " moves to " + AddressText(from));
    session.address = from;
    pushes_.FollowSession(session, nowMs);
  }
  if (newer) session.lastSequence = request.sequence;
  sessions_.Touch(session, nowMs);
  return true;
}

std::optional<std::vector<std::uint8_t>> SessionRequests::Handle(const ClientDatagram& request,
                                                                  const sockaddr_in& from,
                                                                  const ServerSettings& settings,
                                                                  std::uint64_t nowMs) {
  Session* session = sessions_.Find(request.account);
  if (session == nullptr) return std::nullopt;
  const auto body = Decipher(request.body, session->key.data());
  if (!body || !Accept(*session, request, from, nowMs)) return std::nullopt;
  const Hash key = session->key;  // a sign-out ends the session

  std::optional<std::vector<std::uint8_t>> plain;
  switch (request.command) {
    case CMD_KEEP_ALIVE:
      plain = KeepAlive(request, settings);
      break;
    case CMD_VERSION_CHECK:
      plain = VersionCheck(request, settings);
      break;
    case CMD_CHANGE_PASSWORD:
      plain = ChangePassword(request, *body, settings);
      break;
    case CMD_SIGN_OUT:
      plain = SignOut(request, *body);
      break;
    default:
      return std::nullopt;
  }
  if (!plain) return std::nullopt;
  return BuildServerDatagram(request.command, request.sequence, Encipher(*plain, key.data()));
}

std::vector<std::uint8_t> SessionRequests::KeepAlive(const ClientDatagram& request, const ServerSettings& settings) {
  std::string period = settings.keepalivePeriod;
  if (period.size() > kMaxWireText) period.resize(kMaxWireText);
  LogLine("keepalive " + request.account + " period=" + period);
  return std::vector<std::uint8_t>(period.begin(), period.end());
}

std::vector<std::uint8_t> SessionRequests::VersionCheck(const ClientDatagram& request,
                                                        const ServerSettings& settings) {
  LogLine("version check of " + request.account);
  std::vector<std::uint8_t> plain(body_layout::kVersionArgumentLength, 0);
  WriteBig16(kServerVersionMajor, &plain[body_layout::kVersionNumbers]);
  WriteBig16(kServerVersionMinor, &plain[body_layout::kVersionNumbers + 2]);
  plain[body_layout::kVersionUpdateAvailable] = settings.updateAvailable ? 1 : 0;
  AppendText(plain, WireText(settings.updateArgument));
  plain.push_back(settings.updateMandatory ? 1 : 0);
  return plain;
}

std::optional<std::vector<std::uint8_t>> SessionRequests::ChangePassword(const ClientDatagram& request,
                                                                         const std::vector<std::uint8_t>& body,
                                                                         const ServerSettings& settings) {
  if (body.size() < kPasswordChangeBodySize) return std::nullopt;
  const auto account = database_.FindAccount(request.account);
  // Refused: a wrong current password, or a new one equal to it.
  const Hash newHash2 = Md5Of(body.data() + 16, 16);
  // Written at once, not with the tick's writes: the answer says whether
  // the new password is stored.
  if (account && Md5Of(body.data(), 16) == account->passwordHash2 && newHash2 != account->passwordHash2 &&
      database_.SetPasswordHash2(request.account, newHash2)) {
    LogLine("password changed for " + request.account);
    return std::vector<std::uint8_t>(body_layout::kPasswordMessageLength + 1, 0);  // result 0, no message
  }
  std::vector<std::uint8_t> plain(body_layout::kPasswordMessageLength, 0);
  plain[body_layout::kPasswordResult] = 1;
  AppendText(plain, WireText(settings.passwordRefusal));
  LogLine("password change refused for " + request.account);
  return plain;
}

std::vector<std::uint8_t> SessionRequests::SignOut(const ClientDatagram& request,
                                                   const std::vector<std::uint8_t>& body) {
  const auto account = database_.FindAccount(request.account);
  const bool matches = body.size() >= kSignOutBodySize && account &&
                       std::equal(body.begin(), body.begin() + kSignOutBodySize, account->passwordHash2.begin());
  LogLine("signout " + request.account + (matches ? "" : " (password hash does not match)"));
  if (matches) sessions_.End(request.account);
  return {static_cast<std::uint8_t>(matches ? 0 : 1)};
}

}  // namespace yarro::gatewayd
