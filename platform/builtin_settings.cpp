// SPDX-License-Identifier: MIT
#include "platform/builtin_settings.h"

#include <charconv>
#include <cstdlib>

namespace yarro {
namespace {

constexpr const char* kBuiltinGatewayHost = "gateway.yarro-netbar.example";
constexpr const char* kBuiltinPortalUrl = "http://portal.yarro-netbar.example";
constexpr const char* kBuiltinUpdateUrl = "http://update.yarro-netbar.example";

// An empty variable counts as unset, so the compiled-in value is used.
std::string EnvOr(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return (value != nullptr && *value != '\0') ? value : fallback;
}

}  // namespace

std::optional<GatewayAddress> ParseGatewayAddress(const std::string& text) {
  GatewayAddress address;
  // The last colon splits host from port, so "gw:8080" gives host gw and port 8080; without a
  // colon the port keeps the struct's default.
  const auto colon = text.rfind(':');
  if (colon == std::string::npos) {
    address.host = text;
  } else {
    address.host = text.substr(0, colon);
    const char* first = text.data() + colon + 1;
    const char* last = text.data() + text.size();
    unsigned port = 0;
    const auto [end, error] = std::from_chars(first, last, port);
    // Refuses an empty port ("gw:"), trailing characters ("gw:80x"), a value too large for
    // unsigned that from_chars reports as an error, and 0 or anything above 65535 ("gw:70000").
    if (first == last || error != std::errc() || end != last || port == 0 || port > 65535) {
      return std::nullopt;
    }
    address.port = static_cast<std::uint16_t>(port);
  }
  // A text such as ":80" has a port but no host and is refused.
  if (address.host.empty()) return std::nullopt;
  return address;
}

GatewayAddress GatewaySetting() {
  const char* value = std::getenv("YARRO_GATEWAY");
  // An empty YARRO_GATEWAY is treated like an unset one.
  if (value == nullptr || *value == '\0') return {kBuiltinGatewayHost, kDefaultGatewayPort};
  if (auto parsed = ParseGatewayAddress(value)) return *parsed;
  return {"invalid.", kDefaultGatewayPort};
}

std::string PortalBaseUrl() { return EnvOr("YARRO_PORTAL_URL", kBuiltinPortalUrl); }
std::string UpdateBaseUrl() { return EnvOr("YARRO_UPDATE_URL", kBuiltinUpdateUrl); }

// Each variable counts only when non-empty; with HOME unset too, the path lies under /tmp.
std::string YarroHome() {
  if (const char* home = std::getenv("YARRO_HOME"); home != nullptr && *home != '\0') return home;
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config != '\0') {
    return std::string(config) + "/yarro-netbar";
  }
  const char* user_home = std::getenv("HOME");
  return std::string(user_home != nullptr ? user_home : "/tmp") + "/.config/yarro-netbar";
}

}  // namespace yarro
