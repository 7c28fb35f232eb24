// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace yarro {

// An IPv4 address and port, both in host byte order. Zero is "not set".
struct SocketAddress {
  std::uint32_t ip = 0;
  std::uint16_t port = 0;

  bool IsSet() const { return ip != 0 || port != 0; }
  bool operator==(const SocketAddress&) const = default;
};

// 127.0.0.1 with the given port.
SocketAddress LoopbackAddress(std::uint16_t port);
// "a.b.c.d:port", for messages.
std::string ToString(const SocketAddress& address);

// A non-blocking IPv4 UDP socket. A client socket is connected to its server
// (Connect), because Linux reports an ICMP port-unreachable from the server
// as ECONNREFUSED on a connected socket only: that is how a closed server
// port shows up as a failed receive.
class UdpSocket {
 public:
  enum class WaitResult { kReadable, kTimedOut, kFailed };
  enum class ReceiveStatus { kDatagram, kNothing, kFailed };
  struct Received {
    ReceiveStatus status = ReceiveStatus::kNothing;
    // The datagram's whole length, even when it was longer than the room
    // (the rest is cut off), so that callers can refuse oversized ones.
    std::size_t length = 0;
    SocketAddress from;
  };

  UdpSocket() = default;
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  UdpSocket(UdpSocket&& other) noexcept : fd_(other.fd_), peer_(other.peer_) { other.fd_ = -1; }

  // Creates the socket (non-blocking, close-on-exec). False when it cannot.
  bool Open();
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  bool Bind(const SocketAddress& local);
  std::optional<SocketAddress> LocalAddress() const;

  // Connects to `peer` unless already connected to it; UDP allows
  // connecting again to another address.
  bool Connect(const SocketAddress& peer);
  std::optional<SocketAddress> ConnectedPeer() const { return peer_; }

  // Bytes sent, or -1.
  long Send(const void* data, std::size_t length);
  long SendTo(const SocketAddress& to, const void* data, std::size_t length);

  // Waits at most `timeoutMs` for a datagram or a pending error.
  WaitResult WaitReadable(int timeoutMs);

  // Takes one datagram without waiting. kNothing when none is queued (a
  // readiness report can be spurious); kFailed on a socket error, such as a
  // refused connection.
  Received Receive(void* buffer, std::size_t room);

 private:
  int fd_ = -1;
  std::optional<SocketAddress> peer_;
};

}  // namespace yarro
