// SPDX-License-Identifier: MIT
#include "tools/gatewayd/gateway_server.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/random_source.h"
#include "platform/text_codec.h"
#include "protocol/md5.h"
#include "tools/gatewayd/log_text.h"

namespace yarro::gatewayd {
namespace {

constexpr int kPollIntervalMs = 100;
// Pushes are repeated until acknowledged, once a second, at most 30 times.
constexpr std::uint64_t kPushResendMs = 1000;
constexpr int kMaxPushSends = 30;
constexpr int kMaxKickSends = 5;
// Replies kept to answer a retransmitted request with the same reply again.
constexpr std::size_t kReplyCacheSize = 256;
constexpr std::size_t kDatagramRoom = 65536;
constexpr std::size_t kSignInBodySize = 96;
constexpr std::size_t kSignInBlockSize = 69;
constexpr std::size_t kMachineIdOffset = 53;  // in the sign-in block, 16 bytes to its end
constexpr std::size_t kMaxText = 255;  // one length byte on the wire

enum : std::uint16_t {
  kSignIn = 1,
  kSignOut = 2,
  kKeepAlive = 3,
  kChangePassword = 4,
  kSystemMessage = 5,
  kVersionCheck = 6,
  kForcedSignOut = 7,
};

std::uint64_t NowMs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// The client numbers its requests one by one (skipping 0 on the wrap), so
// of two numbers less than half the range apart, the one further along is
// the newer.
bool IsNewerSequence(std::uint16_t candidate, std::uint16_t last) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(candidate - last)) > 0;
}

bool IsZero(const Hash& id) {
  return std::all_of(id.begin(), id.end(), [](std::uint8_t b) { return b == 0; });
}

Hash Md5Of(const std::uint8_t* data, std::size_t length) {
  Hash digest{};
  Md5(data, length, digest.data());
  return digest;
}

// GBK bytes of a UTF-8 setting or push text, cut to what one length byte holds.
std::string WireText(const std::string& utf8) {
  std::string gbk = Utf8ToGbk(utf8);
  if (gbk.size() > kMaxText) gbk.resize(kMaxText);
  return gbk;
}

void AppendText(std::vector<std::uint8_t>& body, const std::string& text) {
  body.push_back(static_cast<std::uint8_t>(text.size()));
  body.insert(body.end(), text.begin(), text.end());
}

void Append16(std::vector<std::uint8_t>& body, unsigned value) {
  body.push_back(static_cast<std::uint8_t>(value >> 8));
  body.push_back(static_cast<std::uint8_t>(value));
}

// "1.4" -> {1, 4}; anything unreadable counts as 0.0, which refuses nobody.
std::pair<int, int> ParseVersion(const std::string& text) {
  const int major = std::atoi(text.c_str());
  const auto dot = text.find('.');
  const int minor = dot == std::string::npos ? 0 : std::atoi(text.c_str() + dot + 1);
  return {major, minor};
}

bool IsOn(const std::string& value) { return value == "1" || value == "yes" || value == "on" || value == "true"; }

// Account names in the lines come straight from datagrams.
void Log(const std::string& line) {
  std::fprintf(stderr, "gatewayd: %s\n", EscapeLogText(line).c_str());
  std::fflush(stderr);
}

}  // namespace

std::string AddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

GatewayServer::GatewayServer(GatewayDatabase& database, ServerOptions options)
    : database_(database), options_(std::move(options)) {}

GatewayServer::~GatewayServer() {
  if (socket_ >= 0) ::close(socket_);
}

bool GatewayServer::Bind() {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(options_.port);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(options_.host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket_ < 0) return false;
  if (::bind(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
  socklen_t size = sizeof address;
  if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0) return false;
  boundPort_ = ntohs(address.sin_port);
  database_.ClearSessions();  // sessions of an earlier run are gone
  return true;
}

void GatewayServer::Run(const std::atomic<bool>& stop) {
  std::vector<std::uint8_t> buffer(kDatagramRoom);
  while (!stop.load()) {
    pollfd wait{socket_, POLLIN, 0};
    if (::poll(&wait, 1, kPollIntervalMs) > 0 && (wait.revents & POLLIN) != 0) {
      sockaddr_in from{};
      socklen_t fromSize = sizeof from;
      const ssize_t n = ::recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                   reinterpret_cast<sockaddr*>(&from), &fromSize);
      if (n > 0 && fromSize == sizeof from && !Dropped()) {
        HandleDatagram(buffer.data(), static_cast<std::size_t>(n), from);
      }
    }
    const std::uint64_t now = NowMs();
    if (now - lastOutboxPollMs_ >= kPollIntervalMs) {
      lastOutboxPollMs_ = now;
      PollOutbox();
      ResendPushes();
      ExpireSessions();
    }
  }
  database_.ClearSessions();
}

// Drops dropPercent of all received datagrams, spread evenly: with 50 every
// second one, so that a client gets through only by retransmitting.
bool GatewayServer::Dropped() {
  const std::uint64_t n = received_++;
  const auto p = static_cast<std::uint64_t>(std::clamp(options_.dropPercent, 0, 100));
  return (n * p + p) / 100 > (n * p) / 100;
}

void GatewayServer::HandleDatagram(const std::uint8_t* data, std::size_t length, const sockaddr_in& from) {
  const auto request = ParseClientDatagram(data, length);
  if (!request) return;

  // A retransmitted request gets the reply it got the first time, so that a
  // lost reply never turns into a second, different answer.
  for (const auto& cached : replies_) {
    if (SameAddress(cached.from, from) && cached.request.size() == length &&
        std::equal(cached.request.begin(), cached.request.end(), data)) {
      SendTo(from, cached.reply);
      return;
    }
  }

  switch (request->command) {
    case kSignIn:
      HandleSignIn(*request, data, length, from);
      return;
    case kSystemMessage:
    case kForcedSignOut:
      HandleAck(*request, from);
      return;
    case kSignOut:
    case kKeepAlive:
    case kChangePassword:
    case kVersionCheck: {
      auto session = sessions_.find(request->account);
      if (session == sessions_.end()) return;
      const auto body = Decipher(request->body, session->second.key);
      if (!body) return;
      const bool newer = IsNewerSequence(request->sequence, session->second.lastSequence);
      if (!SameAddress(session->second.address, from)) {
        // After a lost connection the client goes on from a new socket of
        // the same machine. Only the signed-in client has the session key,
        // so a request that deciphers under it moves the session to the new
        // port; its messages in flight follow (ResendPushes). An old
        // datagram of the client replayed from another port is not newer
        // than what the client has sent since, and moves nothing.
        if (session->second.address.sin_addr.s_addr != from.sin_addr.s_addr || !newer) return;
        Log("session of " + request->account + " moves to " + AddressText(from));
        session->second.address = from;
      }
      if (newer) session->second.lastSequence = request->sequence;
      session->second.lastSeenMs = NowMs();
      HandleSessionRequest(*request, session->second, *body, data, length);
      return;
    }
    default:
      return;
  }
}

std::uint8_t GatewayServer::SignInResult(const std::string& accountName, std::uint8_t versionMajor,
                                         std::uint8_t versionMinor, const Hash& passwordHash2,
                                         const Hash& machineId, const sockaddr_in& from) {
  if (const std::string forced = database_.Setting("sign-in-result"); !forced.empty()) {
    return static_cast<std::uint8_t>(std::strtoul(forced.c_str(), nullptr, 0));
  }
  if (IsOn(database_.Setting("maintenance"))) return 2;
  const auto [minMajor, minMinor] = ParseVersion(database_.Setting("min-version"));
  if (std::pair<int, int>(versionMajor, versionMinor) < std::pair<int, int>(minMajor, minMinor)) return 3;
  const auto account = database_.FindAccount(accountName);
  if (!account) return 0xF1;
  if (account->refused) return 4;
  if (account->frozen) return 5;
  if (!account->registeredAddress.empty()) {
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    if (account->registeredAddress != text) return 0xF2;
  }
  if (account->passwordHash2 != passwordHash2) return 0xF4;
  // A client that restarts (crash, update, reconnect) signs in again from
  // the same machine before its old session has timed out: that sign-in
  // takes the session over. A zero id names no machine and matches none.
  const auto existing = sessions_.find(accountName);
  const bool sameMachine =
      existing != sessions_.end() && !IsZero(machineId) && existing->second.machineId == machineId;
  if (existing != sessions_.end() && !SameAddress(existing->second.address, from) && !sameMachine &&
      database_.Setting("duplicate-sign-in") != "kick") {
    return 0xF3;
  }
  return 0;
}

void GatewayServer::HandleSignIn(const ClientDatagram& request, const std::uint8_t* raw, std::size_t rawLength,
                                 const sockaddr_in& from) {
  if (request.body.size() != kSignInBodySize) return;
  const std::vector<std::uint8_t> sealed(request.body.begin() + 16, request.body.end());
  const auto block = Decipher(sealed, request.body.data());
  if (!block || block->size() != kSignInBlockSize) return;
  Hash passwordHash2{};
  std::copy_n(block->begin(), 16, passwordHash2.begin());
  Hash machineId{};
  std::copy_n(block->begin() + kMachineIdOffset, machineId.size(), machineId.begin());

  const std::uint8_t result =
      SignInResult(request.account, request.versionMajor, request.versionMinor, passwordHash2, machineId, from);
  std::vector<std::uint8_t> plain(33, 0);
  plain[16] = result;
  if (result == 0 || result == 1) {
    auto existing = sessions_.find(request.account);
    if (existing != sessions_.end()) {
      // The same machine's earlier session belongs to a client that is gone
      // or is this one: it is replaced without a forced sign-out, and its
      // messages in flight go out again under the new key (ResendPushes).
      const bool sameMachine = !IsZero(machineId) && existing->second.machineId == machineId;
      if (!SameAddress(existing->second.address, from) && !sameMachine) ForceOut(existing->second, 0);
      sessions_.erase(existing);
    }
    Session session;
    session.account = request.account;
    session.address = from;
    SystemRandom().Fill(session.key, sizeof session.key);
    SystemRandom().Fill(reinterpret_cast<std::uint8_t*>(&session.nextPushSequence), 2);
    if (session.nextPushSequence == 0) session.nextPushSequence = 1;
    session.lastSeenMs = NowMs();
    session.lastSequence = request.sequence;
    session.machineId = machineId;
    std::copy_n(session.key, 16, plain.begin() + 17);
    sessions_[request.account] = session;
    static const char kHex[] = "0123456789abcdef";
    std::string machineText;
    for (const std::uint8_t b : machineId) {
      machineText += kHex[b >> 4];
      machineText += kHex[b & 15];
    }
    database_.PublishSession(request.account, AddressText(from) + " machine=" + machineText);
  }
  Log("signin " + request.account + " from " + AddressText(from) + " result=" + std::to_string(result));
  Reply(from, kSignIn, request.sequence, plain, passwordHash2.data(), raw, rawLength);
}

void GatewayServer::HandleSessionRequest(const ClientDatagram& request, Session& session,
                                         const std::vector<std::uint8_t>& body, const std::uint8_t* raw,
                                         std::size_t rawLength) {
  std::vector<std::uint8_t> plain;
  const sockaddr_in to = session.address;
  std::uint8_t key[16];
  std::copy_n(session.key, 16, key);

  switch (request.command) {
    case kKeepAlive: {
      std::string period = database_.Setting("keepalive-period");
      if (period.size() > kMaxText) period.resize(kMaxText);
      plain.assign(period.begin(), period.end());
      Log("keepalive " + request.account + " period=" + period);
      break;
    }
    case kVersionCheck: {
      Log("version check of " + request.account);
      plain.assign(16, 0);
      Append16(plain, 1);
      Append16(plain, 4);
      plain.push_back(IsOn(database_.Setting("update-available")) ? 1 : 0);
      AppendText(plain, WireText(database_.Setting("update-argument")));
      plain.push_back(IsOn(database_.Setting("update-mandatory")) ? 1 : 0);
      break;
    }
    case kChangePassword: {
      if (body.size() < 32) return;
      const auto account = database_.FindAccount(request.account);
      // Refused: a wrong current password, or a new one equal to it.
      const Hash newHash2 = Md5Of(body.data() + 16, 16);
      if (account && Md5Of(body.data(), 16) == account->passwordHash2 && newHash2 != account->passwordHash2 &&
          database_.SetPasswordHash2(request.account, newHash2)) {
        plain = {0, 0};
        Log("password changed for " + request.account);
      } else {
        plain = {1};
        AppendText(plain, WireText(database_.Setting("password-refusal")));
        Log("password change refused for " + request.account);
      }
      break;
    }
    case kSignOut: {
      const auto account = database_.FindAccount(request.account);
      const bool matches = body.size() >= 16 && account &&
                           std::equal(body.begin(), body.begin() + 16, account->passwordHash2.begin());
      plain = {static_cast<std::uint8_t>(matches ? 0 : 1)};
      Log("signout " + request.account + (matches ? "" : " (password hash does not match)"));
      if (matches) EndSession(request.account);  // `session` is gone from here on
      break;
    }
    default:
      return;
  }
  Reply(to, request.command, request.sequence, plain, key, raw, rawLength);
}

void GatewayServer::HandleAck(const ClientDatagram& request, const sockaddr_in& from) {
  for (auto it = pushes_.begin(); it != pushes_.end(); ++it) {
    PushInFlight& push = it->second;
    if (push.entry.command != request.command || push.entry.account != request.account ||
        !SameAddress(push.address, from)) {
      continue;
    }
    const auto body = Decipher(request.body, push.key);
    if (!body) continue;
    if (request.command == kSystemMessage) {
      // Sequence, id and kind must all be the push's own.
      if (body->size() < 6 || request.sequence != push.sequence) continue;
      const std::uint32_t id = static_cast<std::uint32_t>((*body)[0]) << 24 |
                               static_cast<std::uint32_t>((*body)[1]) << 16 |
                               static_cast<std::uint32_t>((*body)[2]) << 8 | (*body)[3];
      const unsigned kind = static_cast<unsigned>((*body)[4] << 8 | (*body)[5]);
      if (id != static_cast<std::uint32_t>(push.entry.id) || kind != static_cast<unsigned>(push.entry.kind)) continue;
    }
    if (push.entry.id > 0) database_.CountPushAck(push.entry.id);
    Log("ack of " + std::string(request.command == kSystemMessage ? "message " : "forced sign-out ") +
        std::to_string(push.entry.id) + " from " + request.account);
    pushes_.erase(it);
    return;
  }
}

void GatewayServer::Reply(const sockaddr_in& to, std::uint16_t command, std::uint16_t sequence,
                          const std::vector<std::uint8_t>& plain, const std::uint8_t key[16], const std::uint8_t* raw,
                          std::size_t rawLength) {
  CachedReply cached;
  cached.from = to;
  cached.request.assign(raw, raw + rawLength);
  cached.reply = BuildServerDatagram(command, sequence, Encipher(plain, key));
  SendTo(to, cached.reply);
  replies_.push_back(std::move(cached));
  if (replies_.size() > kReplyCacheSize) replies_.pop_front();
}

void GatewayServer::SendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& datagram) {
  ::sendto(socket_, datagram.data(), datagram.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to),
           sizeof to);
}

void GatewayServer::SendPush(PushInFlight& push) {
  std::vector<std::uint8_t> plain;
  if (push.entry.command == kSystemMessage) {
    plain.assign(16, 0);
    const auto id = static_cast<std::uint32_t>(push.entry.id);
    plain.push_back(static_cast<std::uint8_t>(id >> 24));
    plain.push_back(static_cast<std::uint8_t>(id >> 16));
    plain.push_back(static_cast<std::uint8_t>(id >> 8));
    plain.push_back(static_cast<std::uint8_t>(id));
    plain.insert(plain.end(), 6, 0);
    Append16(plain, static_cast<unsigned>(push.entry.kind));
    plain.insert(plain.end(), 6, 0);
    AppendText(plain, WireText(push.entry.title));
    AppendText(plain, WireText(push.entry.content));
    AppendText(plain, WireText(push.entry.link));
  } else {
    plain = {0};
  }
  const auto datagram =
      BuildServerDatagram(static_cast<std::uint16_t>(push.entry.command), push.sequence, Encipher(plain, push.key));
  const int copies = std::clamp(push.entry.repeat, 1, 10);
  for (int i = 0; i < copies; ++i) {
    SendTo(push.address, datagram);
    if (push.entry.id > 0) database_.CountPushSent(push.entry.id);
  }
  push.lastSentMs = NowMs();
  ++push.sends;
}

// Sends command 7 to a session; it stays known only as a push waiting for
// its acknowledgement. `outboxId` 0 for a kick by a second sign-in.
void GatewayServer::ForceOut(const Session& session, std::int64_t outboxId) {
  PushInFlight push;
  push.entry.id = outboxId > 0 ? outboxId : --lastInternalId_;
  push.entry.account = session.account;
  push.entry.command = kForcedSignOut;
  push.address = session.address;
  std::copy_n(session.key, 16, push.key);
  push.sequence = static_cast<std::uint16_t>(session.nextPushSequence);
  Log("forcing " + session.account + " at " + AddressText(session.address) + " out");
  SendPush(push);
  pushes_[push.entry.id] = push;
}

void GatewayServer::EndSession(const std::string& account) {
  sessions_.erase(account);
  database_.RemoveSession(account);
}

void GatewayServer::PollOutbox() {
  for (auto& entry : database_.PendingPushes()) {
    auto session = sessions_.find(entry.account);
    if (entry.command == kForcedSignOut) {
      if (session == sessions_.end()) {
        database_.MarkPush(entry.id, "no-session");
        continue;
      }
      database_.MarkPush(entry.id, "sent");
      const Session ended = session->second;
      EndSession(entry.account);
      ForceOut(ended, entry.id);
      continue;
    }
    if (entry.command != kSystemMessage || session == sessions_.end() || pushes_.count(entry.id) != 0) continue;
    PushInFlight push;
    push.entry = entry;
    push.address = session->second.address;
    std::copy_n(session->second.key, 16, push.key);
    push.sequence = session->second.nextPushSequence++;
    if (session->second.nextPushSequence == 0) session->second.nextPushSequence = 1;
    database_.MarkPush(entry.id, "sent");
    SendPush(push);
    pushes_[entry.id] = push;
  }
}

void GatewayServer::ResendPushes() {
  const std::uint64_t now = NowMs();
  for (auto it = pushes_.begin(); it != pushes_.end();) {
    PushInFlight& push = it->second;
    const int limit = push.entry.command == kForcedSignOut ? kMaxKickSends : kMaxPushSends;
    const auto session = sessions_.find(push.entry.account);
    // A sign-in again from the same address or machine also ends the
    // session the push was enciphered for: the new one has another key.
    const bool sessionGone = push.entry.command == kSystemMessage &&
                             (session == sessions_.end() || !SameAddress(session->second.address, push.address) ||
                              !std::equal(push.key, push.key + 16, session->second.key));
    if (sessionGone) {
      // Delivered with the account's next session instead.
      database_.MarkPush(push.entry.id, "pending");
      it = pushes_.erase(it);
    } else if (now - push.lastSentMs < kPushResendMs) {
      ++it;
    } else if (push.sends >= limit) {
      if (push.entry.id > 0) database_.MarkPush(push.entry.id, "unacked");
      it = pushes_.erase(it);
    } else {
      SendPush(push);
      ++it;
    }
  }
}

void GatewayServer::ExpireSessions() {
  const std::uint64_t timeoutMs =
      static_cast<std::uint64_t>(std::max(1L, std::atol(database_.Setting("session-timeout").c_str()))) * 1000;
  const std::uint64_t now = NowMs();
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (now - it->second.lastSeenMs > timeoutMs) {
      Log("session of " + it->first + " expired");
      database_.RemoveSession(it->first);
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace yarro::gatewayd
