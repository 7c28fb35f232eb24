// SPDX-License-Identifier: MIT
#include "tools/gatewayd/pending_writes.h"

namespace yarro::gatewayd {

// Ids of zero and below are kicks that are not in the outbox, so they are dropped here instead of
// being written.
void PendingWrites::PushState(std::int64_t id, const std::string& state) {
  if (id > 0) writes_.push_back({DatabaseWrite::Kind::kPushState, id, 0, {}, state});
}

void PendingWrites::PushSent(std::int64_t id, int copies) {
  if (id <= 0) return;
  // The copies of one send (--repeat) make one write.
  if (!writes_.empty() && writes_.back().kind == DatabaseWrite::Kind::kPushSent && writes_.back().id == id) {
    writes_.back().count += copies;
    return;
  }
  writes_.push_back({DatabaseWrite::Kind::kPushSent, id, copies, {}, {}});
}

void PendingWrites::PushAck(std::int64_t id) {
  if (id > 0) writes_.push_back({DatabaseWrite::Kind::kPushAck, id, 0, {}, {}});
}

void PendingWrites::PublishSession(const std::string& account, const std::string& description) {
  writes_.push_back({DatabaseWrite::Kind::kPublishSession, 0, 0, account, description});
  changesSessions_ = true;
}

void PendingWrites::RemoveSession(const std::string& account) {
  writes_.push_back({DatabaseWrite::Kind::kRemoveSession, 0, 0, account, {}});
  changesSessions_ = true;
}

bool PendingWrites::Flush(GatewayDatabase& database, std::int64_t nowSeconds) {
  // On failure the queue and the session flag stay as they were, so the next Flush tries the same
  // writes again.
  if (!database.ApplyWrites(writes_, nowSeconds)) return false;
  writes_.clear();
  changesSessions_ = false;
  return true;
}

}  // namespace yarro::gatewayd
