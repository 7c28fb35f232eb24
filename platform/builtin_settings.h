// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace yarro {

// The deployment's fixed addresses. Each is compiled in; an environment
// variable overrides it for a deployment, the tests and the demo:
// YARRO_GATEWAY (host[:port]), YARRO_PORTAL_URL, YARRO_UPDATE_URL.
struct GatewayAddress {
  std::string host;
  std::uint16_t port = 10000;
};

inline constexpr std::uint16_t kDefaultGatewayPort = 10000;

// host[:port]; nullopt when the text is not of that form (empty host, a port
// that is not a number in 1..65535).
std::optional<GatewayAddress> ParseGatewayAddress(const std::string& text);

// The built-in gateway, or YARRO_GATEWAY when set. A malformed override is
// taken as a host name that will not resolve, so sign-in fails visibly
// instead of silently going to the built-in server.
GatewayAddress GatewaySetting();
std::string PortalBaseUrl();
std::string UpdateBaseUrl();

// $YARRO_HOME, else $XDG_CONFIG_HOME/yarro-netbar, else ~/.config/yarro-netbar.
// Not created here.
std::string YarroHome();

}  // namespace yarro
