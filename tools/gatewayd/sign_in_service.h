// SPDX-License-Identifier: MIT
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/gatewayd/gateway_database.h"
#include "tools/gatewayd/outbox_poller.h"
#include "tools/gatewayd/push_scheduler.h"
#include "tools/gatewayd/server_datagram.h"
#include "tools/gatewayd/server_settings.h"
#include "tools/gatewayd/session_table.h"

namespace yarro::gatewayd {

// Sign-in (command 1): checks the account, opens its session with a fresh
// random key and answers with the result code and the key, enciphered
// under the password's second hash.
class SignInService {
 public:
  SignInService(GatewayDatabase& database, SessionTable& sessions, PushScheduler& pushes, OutboxPoller& outbox)
      : database_(database), sessions_(sessions), pushes_(pushes), outbox_(outbox) {}

  // The reply datagram; nullopt for a request that is not a sign-in block
  // (it gets no reply).
  std::optional<std::vector<std::uint8_t>> Handle(const ClientDatagram& request, const sockaddr_in& from,
                                                  const ServerSettings& settings, std::uint64_t nowMs);

 private:
  std::uint8_t Result(const ClientDatagram& request, const Hash& passwordHash2, const Hash& machineId,
                      const sockaddr_in& from, const ServerSettings& settings);
  void OpenSession(const ClientDatagram& request, const Hash& machineId, const sockaddr_in& from,
                   const Hash& key, std::uint64_t nowMs);

  GatewayDatabase& database_;
  SessionTable& sessions_;
  PushScheduler& pushes_;
  OutboxPoller& outbox_;
};

}  // namespace yarro::gatewayd
