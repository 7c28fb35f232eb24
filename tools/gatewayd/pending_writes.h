// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/gatewayd/gateway_database.h"

namespace yarro::gatewayd {

// The database writes of one tick. Handling a datagram only queues them;
// the loop writes them all in one transaction (Flush) per tick, so that a
// datagram never waits for the disk or for an admin command's lock. Only a
// sign-in or sign-out is written sooner, at the end of the loop's turn and
// before its reply goes out, so that `status` never lags behind what a
// client has been told; a burst of sign-ins still makes one transaction
// per turn. Kicks
// a second sign-in makes (ids 0 and below) are not in the outbox and are
// not written.
class PendingWrites {
 public:
  void PushState(std::int64_t id, const std::string& state);
  void PushSent(std::int64_t id, int copies);
  void PushAck(std::int64_t id);
  void PublishSession(const std::string& account, const std::string& description);
  void RemoveSession(const std::string& account);

  std::size_t size() const { return writes_.size(); }
  // Whether a session was published or removed since the last flush.
  bool ChangesSessions() const { return changesSessions_; }
  // Writes everything queued; on failure keeps it for the next try.
  bool Flush(GatewayDatabase& database, std::int64_t nowSeconds);

 private:
  std::vector<DatabaseWrite> writes_;
  bool changesSessions_ = false;
};

}  // namespace yarro::gatewayd
