// SPDX-License-Identifier: MIT
#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/sockaddr_conversion.h"

namespace yarro {

// Converts host to network byte order; value-initialising the struct zeroes its padding.
sockaddr_in ToSockaddr(const SocketAddress& address) {
  sockaddr_in out{};
  out.sin_family = AF_INET;
  out.sin_port = htons(address.port);
  out.sin_addr.s_addr = htonl(address.ip);
  return out;
}

SocketAddress FromSockaddr(const sockaddr_in& in) { return {ntohl(in.sin_addr.s_addr), ntohs(in.sin_port)}; }

namespace {

// EAGAIN or EWOULDBLOCK means no datagram is queued on the non-blocking socket, and EINTR means
// the call was interrupted. Neither counts as a failure.
bool IsTransient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

}  // namespace

SocketAddress LoopbackAddress(std::uint16_t port) { return {INADDR_LOOPBACK, port}; }

std::string ToString(const SocketAddress& address) {
  return std::to_string(address.ip >> 24) + "." + std::to_string((address.ip >> 16) & 0xFF) + "." +
         std::to_string((address.ip >> 8) & 0xFF) + "." + std::to_string(address.ip & 0xFF) + ":" +
         std::to_string(address.port);
}

UdpSocket::~UdpSocket() { Close(); }

bool UdpSocket::Open() {
  // Reopening drops any earlier socket and its connected peer.
  Close();
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  return fd_ >= 0;
}

void UdpSocket::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  peer_.reset();
}

bool UdpSocket::Bind(const SocketAddress& local) {
  const sockaddr_in address = ToSockaddr(local);
  return fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

std::optional<SocketAddress> UdpSocket::LocalAddress() const {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) return std::nullopt;
  return FromSockaddr(address);
}

bool UdpSocket::Connect(const SocketAddress& peer) {
  if (fd_ < 0) return false;
  // A repeated Connect to the same peer skips the system call.
  if (peer_ == peer) return true;
  const sockaddr_in address = ToSockaddr(peer);
  if (::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    // Forgetting the peer makes the next Connect to it try again.
    peer_.reset();
    return false;
  }
  peer_ = peer;
  return true;
}

long UdpSocket::Send(const void* data, std::size_t length) {
  if (fd_ < 0) return -1;
  // MSG_NOSIGNAL reports an error as -1 with errno instead of raising SIGPIPE.
  return ::send(fd_, data, length, MSG_NOSIGNAL);
}

long UdpSocket::SendTo(const SocketAddress& to, const void* data, std::size_t length) {
  if (fd_ < 0) return -1;
  const sockaddr_in address = ToSockaddr(to);
  return ::sendto(fd_, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

UdpSocket::WaitResult UdpSocket::WaitReadable(int timeoutMs) {
  if (fd_ < 0) return WaitResult::kFailed;
  pollfd entry{fd_, POLLIN, 0};
  const int ready = ::poll(&entry, 1, timeoutMs);
  // An interrupted wait is reported as a timeout, so callers simply wait again.
  if (ready < 0) return errno == EINTR ? WaitResult::kTimedOut : WaitResult::kFailed;
  if (ready == 0) return WaitResult::kTimedOut;
  // POLLNVAL means the descriptor is not open.
  if (entry.revents & POLLNVAL) return WaitResult::kFailed;
  return WaitResult::kReadable;  // POLLERR too: Receive reads the error
}

UdpSocket::Received UdpSocket::Receive(void* buffer, std::size_t room) {
  Received result;
  if (fd_ < 0) {
    result.status = ReceiveStatus::kFailed;
    return result;
  }
  sockaddr_in from{};
  socklen_t size = sizeof from;
  // On Linux, MSG_TRUNC makes recvfrom return the datagram's full length. With room 512, a
  // 600-byte datagram copies 512 bytes and reports 600.
  const long got = ::recvfrom(fd_, buffer, room, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &size);
  if (got < 0) {
    result.status = IsTransient(errno) ? ReceiveStatus::kNothing : ReceiveStatus::kFailed;
    return result;
  }
  result.status = ReceiveStatus::kDatagram;
  result.length = static_cast<std::size_t>(got);
  result.from = FromSockaddr(from);
  return result;
}

}  // namespace yarro
