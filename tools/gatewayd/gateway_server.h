// SPDX-License-Identifier: MIT
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "tools/gatewayd/gateway_database.h"
#include "tools/gatewayd/server_datagram.h"

namespace yarro::gatewayd {

struct ServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 10000;  // 0: any free port
  int dropPercent = 0;         // share of received datagrams dropped unread, spread evenly
};

// The reference gateway server: answers every request of the client, pushes
// the outbox's system messages and kicks, and keeps one session per account.
// Single-threaded: one loop waits on the socket at most kPollIntervalMs and
// then looks at the database and the timers.
class GatewayServer {
 public:
  GatewayServer(GatewayDatabase& database, ServerOptions options);
  ~GatewayServer();
  GatewayServer(const GatewayServer&) = delete;
  GatewayServer& operator=(const GatewayServer&) = delete;

  // Binds the socket; false when the address cannot be bound.
  bool Bind();
  std::uint16_t BoundPort() const { return boundPort_; }
  // Serves until `stop` is set.
  void Run(const std::atomic<bool>& stop);

 private:
  struct Session {
    std::string account;
    sockaddr_in address{};
    std::uint8_t key[16]{};
    std::uint16_t nextPushSequence = 1;
    std::uint64_t lastSeenMs = 0;
    // The newest request sequence number seen from the client; only a
    // newer one may move the session to another port.
    std::uint16_t lastSequence = 0;
    Hash machineId{};  // the sign-in block's; all zeros when the client had none
  };
  struct PushInFlight {
    OutboxEntry entry;
    sockaddr_in address{};
    std::uint8_t key[16]{};
    std::uint16_t sequence = 0;
    std::uint64_t lastSentMs = 0;
    int sends = 0;
  };
  struct CachedReply {
    sockaddr_in from{};
    std::vector<std::uint8_t> request;
    std::vector<std::uint8_t> reply;
  };

  void HandleDatagram(const std::uint8_t* data, std::size_t length, const sockaddr_in& from);
  void HandleSignIn(const ClientDatagram& request, const std::uint8_t* raw, std::size_t rawLength,
                    const sockaddr_in& from);
  void HandleSessionRequest(const ClientDatagram& request, Session& session, const std::vector<std::uint8_t>& body,
                            const std::uint8_t* raw, std::size_t rawLength);
  void HandleAck(const ClientDatagram& request, const sockaddr_in& from);
  std::uint8_t SignInResult(const std::string& accountName, std::uint8_t versionMajor, std::uint8_t versionMinor,
                            const Hash& passwordHash2, const Hash& machineId, const sockaddr_in& from);

  void Reply(const sockaddr_in& to, std::uint16_t command, std::uint16_t sequence,
             const std::vector<std::uint8_t>& plain, const std::uint8_t key[16], const std::uint8_t* raw,
             std::size_t rawLength);
  void SendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& datagram);
  void SendPush(PushInFlight& push);
  void ForceOut(const Session& session, std::int64_t outboxId);
  void EndSession(const std::string& account);

  void PollOutbox();
  void ResendPushes();
  void ExpireSessions();
  bool Dropped();

  GatewayDatabase& database_;
  ServerOptions options_;
  int socket_ = -1;
  std::uint16_t boundPort_ = 0;
  std::uint64_t received_ = 0;
  std::map<std::string, Session> sessions_;
  std::map<std::int64_t, PushInFlight> pushes_;
  std::deque<CachedReply> replies_;
  std::uint64_t lastOutboxPollMs_ = 0;
  std::int64_t lastInternalId_ = 0;  // ids of kicks that are not in the outbox
};

std::string AddressText(const sockaddr_in& address);

}  // namespace yarro::gatewayd
