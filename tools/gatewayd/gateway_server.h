// SPDX-License-Identifier: MIT
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/gatewayd/gateway_database.h"
#include "tools/gatewayd/outbox_poller.h"
#include "tools/gatewayd/pending_writes.h"
#include "tools/gatewayd/push_scheduler.h"
#include "tools/gatewayd/reply_cache.h"
#include "tools/gatewayd/server_settings.h"
#include "tools/gatewayd/session_requests.h"
#include "tools/gatewayd/session_table.h"
#include "tools/gatewayd/sign_in_service.h"
#include "tools/gatewayd/udp_socket.h"

namespace yarro::gatewayd {

struct ServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 10000;  // 0: any free port
  int dropPercent = 0;         // share of received datagrams dropped unread, spread evenly
};

// The reference gateway server: answers every request of the client, pushes
// the outbox's system messages and kicks, and keeps one session per account.
// Single-threaded: one loop takes the waiting datagrams and, every
// kPollIntervalMs, ticks: ends silent sessions, resends pushes, writes the
// queued database changes and reads what is new in the outbox.
class GatewayServer {
 public:
  GatewayServer(GatewayDatabase& database, ServerOptions options);
  GatewayServer(const GatewayServer&) = delete;
  GatewayServer& operator=(const GatewayServer&) = delete;

  // Binds the socket; false when the address cannot be bound.
  bool Bind();
  std::uint16_t BoundPort() const { return socket_.port(); }
  // Serves until `stop` is set.
  void Run(const std::atomic<bool>& stop);

 private:
  void HandleDatagram(const std::uint8_t* data, std::size_t length, const sockaddr_in& from, std::uint64_t nowMs);
  void Tick(std::uint64_t nowMs);
  // Sends `reply` now, or after the turn's session changes are written.
  void Answer(const sockaddr_in& to, std::vector<std::uint8_t> reply);
  void FinishTurn();
  bool Dropped();

  GatewayDatabase& database_;
  ServerOptions options_;
  UdpSocket socket_;
  SettingsCache settings_;
  PendingWrites writes_;
  SessionTable sessions_;
  PushScheduler pushes_;
  OutboxPoller outbox_;
  SignInService signIn_;
  SessionRequests requests_;
  ReplyCache replies_;
  std::uint64_t received_ = 0;
  std::uint64_t lastTickMs_ = 0;
  bool refusing_ = false;  // the reply store is full
  std::vector<std::pair<sockaddr_in, std::vector<std::uint8_t>>> held_;  // replies waiting for FinishTurn
};

}  // namespace yarro::gatewayd
