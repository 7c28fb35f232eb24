// SPDX-License-Identifier: MIT
#include "tools/gatewayd/gateway_server.h"

#include <algorithm>
#include <vector>

#include "protocol/commands.h"
#include "tools/gatewayd/log_text.h"
#include "tools/gatewayd/server_clock.h"

namespace yarro::gatewayd {
namespace {

constexpr int kPollIntervalMs = 100;
constexpr std::size_t kDatagramRoom = 65536;
// Datagrams taken between two looks at the clock, so that a flood does not
// hold back the tick.
constexpr int kDatagramsPerTurn = 256;
// A reply is kept for retransmissions this long: the client gives a
// request up after 5000 ms, and a copy sent just before may still be on its
// way; 3 s more covers any delay of a network the protocol runs on.
constexpr std::uint64_t kReplyLifetimeMs = 8000;

}  // namespace

GatewayServer::GatewayServer(GatewayDatabase& database, ServerOptions options)
    : database_(database),
      options_(std::move(options)),
      settings_(database),
      sessions_(writes_),
      pushes_(socket_, writes_),
      outbox_(database, sessions_, pushes_, writes_),
      signIn_(database, sessions_, pushes_, outbox_),
      requests_(database, sessions_, pushes_),
      replies_(0, kReplyLifetimeMs) {
  sessions_.OnEnded([this](const std::string& account) { pushes_.SessionEnded(account); });
}

bool GatewayServer::Bind() {
  if (!socket_.Bind(options_.host, options_.port)) return false;
  database_.ClearSessions();  // sessions of an earlier run are gone
  outbox_.Start();
  return true;
}

void GatewayServer::Run(const std::atomic<bool>& stop) {
  std::vector<std::uint8_t> buffer(kDatagramRoom);
  lastTickMs_ = NowMs();
  while (!stop.load()) {
    const std::uint64_t sinceTick = NowMs() - lastTickMs_;
    const int wait = sinceTick >= kPollIntervalMs ? 0 : static_cast<int>(kPollIntervalMs - sinceTick);
    if (socket_.Wait(wait)) {
      sockaddr_in from{};
      for (int i = 0; i < kDatagramsPerTurn; ++i) {
        const std::size_t n = socket_.Receive(buffer, from);
        if (n == 0) break;
        if (!Dropped()) HandleDatagram(buffer.data(), n, from, NowMs());
      }
      FinishTurn();
    }
    const std::uint64_t now = NowMs();
    if (now - lastTickMs_ >= kPollIntervalMs) {
      lastTickMs_ = now;
      Tick(now);
      FinishTurn();  // kicks and expiries, in the sessions table at once
    }
  }
  writes_.Flush(database_, WallSeconds());
  database_.ClearSessions();
}

// Drops dropPercent of all received datagrams, spread evenly: with 50 every
// second one, so that a client gets through only by retransmitting.
bool GatewayServer::Dropped() {
  const std::uint64_t n = received_++;
  const auto p = static_cast<std::uint64_t>(std::clamp(options_.dropPercent, 0, 100));
  return (n * p + p) / 100 > (n * p) / 100;
}

void GatewayServer::HandleDatagram(const std::uint8_t* data, std::size_t length, const sockaddr_in& from,
                                   std::uint64_t nowMs) {
  const auto request = ParseClientDatagram(data, length);
  if (!request) return;
  if (IsPushCommand(request->command)) {
    pushes_.HandleAck(*request, from);
    return;
  }
  if (!IsRequestCommand(request->command)) return;

  // A retransmitted request gets the reply it got the first time, so that a
  // lost reply never turns into a second, different answer.
  if (const auto* cached = replies_.Find(from, data, length, nowMs)) {
    Answer(from, *cached);
    return;
  }
  const ServerSettings& settings = settings_.Current();
  replies_.SetByteBudget(settings.replyCacheBytes);
  // A request whose reply could not be kept is not carried out: carried
  // out and then repeated by the client, it would run twice.
  if (!replies_.HasRoom(nowMs)) {
    if (!refusing_) LogLine("reply store full (reply-cache-bytes): refusing new requests");
    refusing_ = true;
    return;
  }
  if (refusing_) LogLine("reply store has room again");
  refusing_ = false;

  auto reply = request->command == CMD_SIGN_IN ? signIn_.Handle(*request, from, settings, nowMs)
                                               : requests_.Handle(*request, from, settings, nowMs);
  if (!reply) return;
  replies_.Store(from, data, length, *reply, nowMs);
  Answer(from, std::move(*reply));
}

void GatewayServer::Answer(const sockaddr_in& to, std::vector<std::uint8_t> reply) {
  if (writes_.ChangesSessions()) {
    held_.emplace_back(to, std::move(reply));
  } else {
    socket_.SendTo(to, reply);
  }
}

// A client told it is signed in (or out) finds the sessions table saying
// so: the turn's session changes are written before those replies go out.
// Should the file stay locked, the replies go out anyway and the writes
// wait for the next tick.
void GatewayServer::FinishTurn() {
  if (writes_.ChangesSessions()) writes_.Flush(database_, WallSeconds());
  for (const auto& [to, reply] : held_) socket_.SendTo(to, reply);
  held_.clear();
}

void GatewayServer::Tick(std::uint64_t nowMs) {
  const ServerSettings& settings = settings_.Current();
  for (const std::string& account : sessions_.EndSilent(nowMs, settings.sessionTimeoutMs)) {
    LogLine("session of " + account + " expired");
  }
  pushes_.ResendDue(nowMs);
  outbox_.Tick(nowMs, settings);
}

}  // namespace yarro::gatewayd
