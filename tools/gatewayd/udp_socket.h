// SPDX-License-Identifier: MIT
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/udp_socket.h"

namespace yarro::gatewayd {

// The server's one UDP socket: the platform's socket, spoken to with the
// sockaddr_in addresses the server keys its sessions and replies by.
class UdpSocket {
 public:
  // False when `host` does not resolve or the address cannot be bound.
  bool Bind(const std::string& host, std::uint16_t port);
  std::uint16_t port() const { return port_; }

  // Whether a datagram is waiting, after at most `timeoutMs`.
  bool Wait(int timeoutMs) const;
  // The next waiting datagram's length, 0 when there is none (or it was
  // longer than `buffer`).
  std::size_t Receive(std::vector<std::uint8_t>& buffer, sockaddr_in& from) const;
  void SendTo(const sockaddr_in& to, const std::vector<std::uint8_t>& datagram) const;

 private:
  // Sending and receiving change no state of this object; the pushes keep
  // a const reference to send through.
  mutable yarro::UdpSocket socket_;
  std::uint16_t port_ = 0;
};

inline bool SameAddress(const sockaddr_in& a, const sockaddr_in& b) {
  return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

// "a.b.c.d:port"
std::string AddressText(const sockaddr_in& address);
// "a.b.c.d"
std::string HostText(const sockaddr_in& address);

}  // namespace yarro::gatewayd
