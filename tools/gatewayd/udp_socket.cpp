// SPDX-License-Identifier: MIT
#include "tools/gatewayd/udp_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace yarro::gatewayd {

UdpSocket::~UdpSocket() {
  if (fd_ >= 0) ::close(fd_);
}

bool UdpSocket::Bind(const std::string& host, std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return false;
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
  socklen_t size = sizeof address;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) return false;
  port_ = ntohs(address.sin_port);
  return true;
}

bool UdpSocket::Wait(int timeoutMs) const {
  pollfd wait{fd_, POLLIN, 0};
  return ::poll(&wait, 1, timeoutMs) > 0 && (wait.revents & POLLIN) != 0;
}

std::size_t UdpSocket::Receive(std::vector<std::uint8_t>& buffer, sockaddr_in& from) const {
  socklen_t fromSize = sizeof from;
  const ssize_t n = ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from),
                               &fromSize);
  if (n <= 0 || fromSize != sizeof from) return 0;
  return static_cast<std::size_t>(n);
}

void UdpSocket::SendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& datagram) const {
  ::sendto(fd_, datagram.data(), datagram.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

std::string HostText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return text;
}

std::string AddressText(const sockaddr_in& address) {
  return HostText(address) + ":" + std::to_string(ntohs(address.sin_port));
}

}  // namespace yarro::gatewayd
