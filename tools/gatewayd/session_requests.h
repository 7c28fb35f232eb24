// SPDX-License-Identifier: MIT
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/gatewayd/gateway_database.h"
#include "tools/gatewayd/push_scheduler.h"
#include "tools/gatewayd/server_datagram.h"
#include "tools/gatewayd/server_settings.h"
#include "tools/gatewayd/session_table.h"

namespace yarro::gatewayd {

// The requests of a signed-in client, under its session key: keep-alive
// (3), sign-out (2), password change (4) and version check (6).
class SessionRequests {
 public:
  SessionRequests(GatewayDatabase& database, SessionTable& sessions, PushScheduler& pushes)
      : database_(database), sessions_(sessions), pushes_(pushes) {}

  // The reply datagram; nullopt for a request that gets none (no session,
  // not under its key, from elsewhere).
  std::optional<std::vector<std::uint8_t>> Handle(const ClientDatagram& request, const sockaddr_in& from,
                                                  const ServerSettings& settings, std::uint64_t nowMs);

 private:
  // Whether the request may be answered at `from`; moves the session there
  // when it is the client on a new socket.
  bool Accept(Session& session, const ClientDatagram& request, const sockaddr_in& from, std::uint64_t nowMs);
  std::vector<std::uint8_t> KeepAlive(const ClientDatagram& request, const ServerSettings& settings);
  std::vector<std::uint8_t> VersionCheck(const ClientDatagram& request, const ServerSettings& settings);
  std::optional<std::vector<std::uint8_t>> ChangePassword(const ClientDatagram& request,
                                                          const std::vector<std::uint8_t>& body,
                                                          const ServerSettings& settings);
  std::vector<std::uint8_t> SignOut(const ClientDatagram& request, const std::vector<std::uint8_t>& body);

  GatewayDatabase& database_;
  SessionTable& sessions_;
  PushScheduler& pushes_;
};

}  // namespace yarro::gatewayd
