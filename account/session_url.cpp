// SPDX-License-Identifier: MIT
#include "account/session_url.h"

#include <cstring>

#include "platform/builtin_settings.h"
#include "protocol/gateway_session.h"

namespace yarro {
namespace {

// The key parameter is the start of the 16-byte channel key.
constexpr std::size_t kKeyParameterBytes = 8;

}  // namespace

std::string PortalAddress(std::string_view path) { return PortalBaseUrl() + std::string(path); }

std::string WithSessionParameters(std::string_view address, const std::uint8_t channelKey[16],
                                  std::string_view account) {
  std::size_t keyLength = 0;
  while (keyLength < kKeyParameterBytes && channelKey[keyLength] != 0) ++keyLength;
  std::string parameters = address.find('?') == std::string_view::npos ? "?" : "&";
  parameters += "key=";
  parameters.append(reinterpret_cast<const char*>(channelKey), keyLength);
  parameters += "&user=";
  parameters += account;

  std::string result(address);
  if (const auto at = result.find("%s"); at != std::string::npos) result.replace(at, 2, parameters);
  return result;
}

std::string AppendSessionParameters(int stringId, GatewaySession& session, const StringTable& strings) {
  const std::string address = PortalAddress(strings.Text(stringId).toStdString());
  const char* account = session.Account();
  const std::size_t accountLength = strnlen(account, GatewaySession::kAccountSize);
  return WithSessionParameters(address, session.Channel().Key(), std::string_view(account, accountLength));
}

QUrl AddressToUrl(const std::string& address) {
  // Key bytes can be anything; the browser gets those outside printable
  // ASCII (blank and control bytes included) as %XX of the byte itself.
  static constexpr char kHex[] = "0123456789ABCDEF";
  QByteArray encoded;
  for (const char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7F) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0xF];
    }
  }
  return QUrl::fromEncoded(encoded, QUrl::TolerantMode);
}

}  // namespace yarro
