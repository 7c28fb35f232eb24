// SPDX-License-Identifier: MIT
#include "tools/gatewayd/server_settings.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "tools/gatewayd/gateway_database.h"

namespace yarro::gatewayd {
namespace {

// "1.4" -> {1, 4}; anything unreadable counts as 0.0, which refuses nobody.
std::pair<int, int> ParseVersion(const std::string& text) {
  // atoi reads only leading digits, so "2" gives {2, 0} and "1.x" gives {1, 0}.
  const int major = std::atoi(text.c_str());
  const auto dot = text.find('.');
  const int minor = dot == std::string::npos ? 0 : std::atoi(text.c_str() + dot + 1);
  return {major, minor};
}

// Only these four exact spellings count as on. "On", "2" or an empty value count as off.
bool IsOn(const std::string& value) { return value == "1" || value == "yes" || value == "on" || value == "true"; }

}  // namespace

ServerSettings ReadServerSettings(GatewayDatabase& database) {
  const std::map<std::string, std::string> stored = database.StoredSettings();
  // A key the database does not store falls back to DefaultSetting.
  const auto value = [&](const char* key) {
    const auto it = stored.find(key);
    return it != stored.end() ? it->second : DefaultSetting(key);
  };
  ServerSettings s;
  s.keepalivePeriod = value("keepalive-period");
  s.maintenance = IsOn(value("maintenance"));
  s.minVersion = ParseVersion(value("min-version"));
  s.updateAvailable = IsOn(value("update-available"));
  s.updateArgument = value("update-argument");
  s.updateMandatory = IsOn(value("update-mandatory"));
  s.kickDuplicate = value("duplicate-sign-in") == "kick";
  s.passwordRefusal = value("password-refusal");
  s.signInResult = value("sign-in-result");
  // The timeout is stored in seconds and is at least 1. "90" gives 90000 ms, while "0" or "abc"
  // gives 1000 ms.
  s.sessionTimeoutMs = static_cast<std::uint64_t>(std::max(1L, std::atol(value("session-timeout").c_str()))) * 1000;
  // A negative or unreadable value becomes 0, here and for the outbox retention below.
  s.replyCacheBytes = static_cast<std::size_t>(std::max(0LL, std::atoll(value("reply-cache-bytes").c_str())));
  s.outboxRetentionSeconds = std::max(0LL, std::atoll(value("outbox-retention").c_str()));
  return s;
}

const ServerSettings& SettingsCache::Current() {
  const std::int64_t version = database_.DataVersion();
  // A negative version rereads on every call. Since version_ starts at -1, the first call always
  // reads.
  if (version != version_ || version < 0) {
    settings_ = ReadServerSettings(database_);
    version_ = version;
  }
  return settings_;
}

}  // namespace yarro::gatewayd
