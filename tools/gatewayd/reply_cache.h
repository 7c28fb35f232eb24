// SPDX-License-Identifier: MIT
#pragma once

#include <netinet/in.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <utility>
#include <vector>

namespace yarro::gatewayd {

// The replies already sent, so that a retransmitted request gets the reply
// it got the first time and is never carried out twice (a second session
// key the client never sees, a password change answered "refused" because
// it was already made). An entry is found by the sender's address and the
// MD5 of the whole request datagram, and lives `lifetimeMs`; the store is
// bounded by bytes, not by entries: when a new reply would not fit, the
// caller refuses the request instead of forgetting a live reply. Times come
// from the caller, never decreasing.
class ReplyCache {
 public:
  // Charged per entry on top of its reply: the hash map's node (the key,
  // the reply's vector, the cached hash) and bucket, the reply's heap
  // block, the expiry queue's slot, with the allocator's headers.
  static constexpr std::size_t kEntryOverheadBytes = 160;
  // No reply of the server is longer: the version check's is 278 plain
  // bytes (21 fixed, a 256-byte argument field, the flag), under 300
  // enciphered, plus the 10 framing bytes.
  static constexpr std::size_t kMaxReplyBytes = 512;

  ReplyCache(std::size_t byteBudget, std::uint64_t lifetimeMs) : budget_(byteBudget), lifetimeMs_(lifetimeMs) {}

  void SetByteBudget(std::size_t bytes) { budget_ = bytes; }

  // The reply to this very datagram from `from`, or null.
  const std::vector<std::uint8_t>* Find(const sockaddr_in& from, const std::uint8_t* request, std::size_t length,
                                        std::uint64_t nowMs);
  // Whether the reply to a new request fits now.
  bool HasRoom(std::uint64_t nowMs);
  void Store(const sockaddr_in& from, const std::uint8_t* request, std::size_t length,
             std::vector<std::uint8_t> reply, std::uint64_t nowMs);

  std::size_t size() const { return entries_.size(); }
  std::size_t bytesUsed() const { return used_; }

 private:
  struct Key {
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    std::array<std::uint8_t, 16> digest{};
    bool operator==(const Key& other) const {
      return address == other.address && port == other.port && digest == other.digest;
    }
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  struct Entry {
    std::vector<std::uint8_t> reply;
    std::uint64_t storedMs = 0;
  };

  static Key MakeKey(const sockaddr_in& from, const std::uint8_t* request, std::size_t length);
  void DropExpired(std::uint64_t nowMs);

  std::size_t budget_;
  std::uint64_t lifetimeMs_;
  std::size_t used_ = 0;
  std::unordered_map<Key, Entry, KeyHash> entries_;
  std::deque<std::pair<std::uint64_t, Key>> byAge_;  // oldest first
};

}  // namespace yarro::gatewayd
