// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace yarro::gatewayd {

class GatewayDatabase;

// The `set` values the running server uses, read into their types once
// per change of the database instead of once per datagram.
struct ServerSettings {
  std::string keepalivePeriod;  // sent as stored
  bool maintenance = false;
  std::pair<int, int> minVersion{1, 0};
  bool updateAvailable = false;
  std::string updateArgument;  // UTF-8
  bool updateMandatory = false;
  bool kickDuplicate = false;   // duplicate-sign-in kick
  std::string passwordRefusal;  // UTF-8
  std::string signInResult;     // empty: the real result
  std::uint64_t sessionTimeoutMs = 120000;
  std::size_t replyCacheBytes = 64u << 20;
  std::int64_t outboxRetentionSeconds = 86400;
};

ServerSettings ReadServerSettings(GatewayDatabase& database);

// The settings as the admin commands last left them. The file's change
// counter tells when another connection wrote to it; only then are the
// settings read again, so a `set` takes effect with the next datagram.
class SettingsCache {
 public:
  explicit SettingsCache(GatewayDatabase& database) : database_(database) {}
  const ServerSettings& Current();

 private:
  GatewayDatabase& database_;
  ServerSettings settings_;
  std::int64_t version_ = -1;
};

}  // namespace yarro::gatewayd
