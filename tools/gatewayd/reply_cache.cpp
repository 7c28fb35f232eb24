// SPDX-License-Identifier: MIT
#include "tools/gatewayd/reply_cache.h"

#include <cstring>

#include "protocol/md5.h"

namespace yarro::gatewayd {

// Eight bytes of the digest are mixed with the address shifted up 16 bits and with the port, so
// the sender takes part in the hash as well as the request.
std::size_t ReplyCache::KeyHash::operator()(const Key& key) const {
  // The digest is already spread evenly; eight of its bytes will do.
  std::uint64_t h = 0;
  std::memcpy(&h, key.digest.data(), sizeof h);
  return static_cast<std::size_t>(h ^ (std::uint64_t{key.address} << 16) ^ key.port);
}

// Address and port stay in the byte order of sockaddr_in. They are used only for equality and
// hashing, where the order does not matter.
ReplyCache::Key ReplyCache::MakeKey(const sockaddr_in& from, const std::uint8_t* request, std::size_t length) {
  Key key;
  key.address = from.sin_addr.s_addr;
  key.port = from.sin_port;
  Md5(request, length, key.digest.data());
  return key;
}

void ReplyCache::DropExpired(std::uint64_t nowMs) {
  // The unsigned subtraction relies on nowMs never decreasing. An entry stored at 1000 with a
  // lifetime of 5000 goes at the first call with nowMs of 6000 or more.
  while (!byAge_.empty() && nowMs - byAge_.front().first >= lifetimeMs_) {
    const auto it = entries_.find(byAge_.front().second);
    // A key stored again later has a younger slot further back.
    if (it != entries_.end() && it->second.storedMs == byAge_.front().first) {
      // This frees exactly what Store charged for the entry.
      used_ -= it->second.reply.size() + kEntryOverheadBytes;
      entries_.erase(it);
    }
    byAge_.pop_front();
  }
}

const std::vector<std::uint8_t>* ReplyCache::Find(const sockaddr_in& from, const std::uint8_t* request,
                                                  std::size_t length, std::uint64_t nowMs) {
  DropExpired(nowMs);
  const auto it = entries_.find(MakeKey(from, request, length));
  return it == entries_.end() ? nullptr : &it->second.reply;
}

bool ReplyCache::HasRoom(std::uint64_t nowMs) {
  DropExpired(nowMs);
  // The check assumes the largest possible reply. With a budget of 1000 and 400 used, 400 + 160 +
  // 512 = 1072, so the request is refused.
  return used_ + kEntryOverheadBytes + kMaxReplyBytes <= budget_;
}

void ReplyCache::Store(const sockaddr_in& from, const std::uint8_t* request, std::size_t length,
                       std::vector<std::uint8_t> reply, std::uint64_t nowMs) {
  const Key key = MakeKey(from, request, length);
  const auto [it, inserted] = entries_.try_emplace(key);
  Entry& entry = it->second;
  // Storing a key again first takes back the old charge. The old byAge_ slot stays, and
  // DropExpired skips it because its time no longer equals storedMs.
  if (!inserted) used_ -= entry.reply.size() + kEntryOverheadBytes;
  entry.reply = std::move(reply);
  entry.storedMs = nowMs;
  used_ += entry.reply.size() + kEntryOverheadBytes;
  byAge_.emplace_back(nowMs, key);
}

}  // namespace yarro::gatewayd
