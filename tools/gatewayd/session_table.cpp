// SPDX-License-Identifier: MIT
#include "tools/gatewayd/session_table.h"

namespace yarro::gatewayd {

// Returns the current number and then advances it. After 65535 is handed out the counter wraps to
// 0 and is bumped to 1, so a counter that starts non-zero never hands out 0.
std::uint16_t Session::TakePushSequence() {
  const std::uint16_t sequence = nextPushSequence++;
  if (nextPushSequence == 0) nextPushSequence = 1;
  return sequence;
}

Session* SessionTable::Find(const std::string& account) {
  const auto it = sessions_.find(account);
  return it == sessions_.end() ? nullptr : &it->second;
}

Session& SessionTable::Open(Session session, const std::string& description, std::uint64_t nowMs) {
  // The account is copied first because `session` is moved into the map next. operator[]
  // overwrites any earlier session for the account in place.
  const std::string account = session.account;
  Session& stored = sessions_[account] = std::move(session);
  writes_.PublishSession(account, description);
  Touch(stored, nowMs);
  return stored;
}

void SessionTable::Touch(Session& session, std::uint64_t nowMs) {
  session.lastSeenMs = nowMs;
  // Each call appends another entry. The account's older entries stay queued, and EndSilent drops
  // them as stale by comparing them against lastSeenMs.
  byLastSeen_.emplace_back(nowMs, session.account);
}

void SessionTable::End(const std::string& account) {
  // An account with no session erases nothing, so nothing is unpublished and the handler is not
  // called.
  if (sessions_.erase(account) == 0) return;
  writes_.RemoveSession(account);
  if (onEnded_) onEnded_(account);
}

std::vector<std::string> SessionTable::EndSilent(std::uint64_t nowMs, std::uint64_t timeoutMs) {
  std::vector<std::string> ended;
  // Example: now 10000, timeout 3000, front entry at 6000. 4000 exceeds 3000, so the entry is
  // popped; if the session was touched at 9000, the entry is stale and the session stays.
  while (!byLastSeen_.empty() && nowMs - byLastSeen_.front().first > timeoutMs) {
    const std::string account = std::move(byLastSeen_.front().second);
    byLastSeen_.pop_front();
    const Session* session = Find(account);
    if (session != nullptr && nowMs - session->lastSeenMs > timeoutMs) {
      End(account);
      ended.push_back(account);
    }
  }
  return ended;
}

}  // namespace yarro::gatewayd
