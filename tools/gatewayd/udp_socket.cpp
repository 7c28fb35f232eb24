// SPDX-License-Identifier: MIT
#include "tools/gatewayd/udp_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include "platform/sockaddr_conversion.h"

namespace yarro::gatewayd {

bool UdpSocket::Bind(const std::string& host, std::uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  // Only IPv4 addresses are asked for, with no service, so the port in the result is replaced
  // below by `port`.
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  SocketAddress local = FromSockaddr(*reinterpret_cast<const sockaddr_in*>(found->ai_addr));
  ::freeaddrinfo(found);
  local.port = port;
  // Port 0 lets the system choose one; reading the local address back makes port() report the port
  // actually bound.
  if (!socket_.Open() || !socket_.Bind(local)) return false;
  const std::optional<SocketAddress> bound = socket_.LocalAddress();
  if (!bound) return false;
  port_ = bound->port;
  return true;
}

bool UdpSocket::Wait(int timeoutMs) const {
  return socket_.WaitReadable(timeoutMs) == yarro::UdpSocket::WaitResult::kReadable;
}

std::size_t UdpSocket::Receive(std::vector<std::uint8_t>& buffer, sockaddr_in& from) const {
  const yarro::UdpSocket::Received got = socket_.Receive(buffer.data(), buffer.size());
  // A failed or empty receive, or a length beyond the buffer, gives 0 and leaves `from` unchanged.
  if (got.status != yarro::UdpSocket::ReceiveStatus::kDatagram || got.length > buffer.size()) return 0;
  from = ToSockaddr(got.from);
  return got.length;
}

void UdpSocket::SendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& datagram) const {
  socket_.SendTo(FromSockaddr(to), datagram.data(), datagram.size());
}

std::string HostText(const sockaddr_in& address) {
  // INET_ADDRSTRLEN holds the longest dotted-quad text plus its terminator.
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

std::string AddressText(const sockaddr_in& address) {
  return HostText(address) + ":" + std::to_string(ntohs(address.sin_port));
}

}  // namespace yarro::gatewayd
