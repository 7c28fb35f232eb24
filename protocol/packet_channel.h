// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/random_source.h"
#include "platform/udp_socket.h"
#include "protocol/commands.h"
#include "protocol/tea.h"

namespace yarro {

// Client-to-server datagram: 02, version major, version minor, command (2),
// sequence (2), account (16, zero-filled), total length (2), body, 03.
namespace datagram {
inline constexpr std::size_t kCommandOffset = 3;
inline constexpr std::size_t kSequenceOffset = 5;
inline constexpr std::size_t kAccountOffset = 7;
inline constexpr std::size_t kAccountSize = 16;
inline constexpr std::size_t kLengthOffset = 23;
inline constexpr std::size_t kBodyOffset = 25;
inline constexpr std::size_t kOverhead = 26;  // header and end marker
inline constexpr std::uint8_t kStartMarker = 0x02;
inline constexpr std::uint8_t kEndMarker = 0x03;
// Server-to-client: the body runs from byte 9 to the byte before the last.
inline constexpr std::size_t kReplyBodyOffset = 9;
inline constexpr std::size_t kReplyOverhead = 10;
// Datagrams from the server outside 11..5120 bytes are dropped unread.
inline constexpr std::size_t kMinReceived = 11;
}  // namespace datagram

// A request's datagram as sent, kept until its reply, expiry or a lost
// connection, so that it can be sent again unchanged.
struct SentCopy {
  std::uint32_t id = 0;
  std::vector<std::uint8_t> datagram;
};

// The session's socket and packet buffers: builds, enciphers, sends and
// receives datagrams, and keeps the copies of sent requests.
//
// Locking: one lock guards the buffers, the socket and the stored copies.
// A command builder holds it (Lock, or ChannelLock) from BuildHeader to Send
// so that no other datagram is built in between. Every operation also takes
// it itself; the lock is recursive, so that is harmless under the builder's
// hold. The dispatcher never holds it while a window is notified.
class PacketChannel {
 public:
  static constexpr std::uint32_t kBufferSize = 5120;
  // The largest body BuildHeader accepts; the sign-in's 96 bytes is the
  // largest the client builds.
  static constexpr std::uint32_t kMaxBody = 1000;
  static constexpr int kReceiveWaitMs = 100;

  explicit PacketChannel(RandomSource& random = SystemRandom());
  ~PacketChannel();
  PacketChannel& operator=(const PacketChannel&) = delete;

  // A detached copy of the channel for handing a received push to a window:
  // the same buffers, lengths, key and sequence state; no socket, not open,
  // no stored copies. Safe while the dispatcher and a builder use `this`.
  std::unique_ptr<PacketChannel> Snapshot();

  // Replaces the channel key; null is ignored.
  void SetKey(const std::uint8_t* key);
  const std::uint8_t* Key() const { return key_; }

  // Building a datagram (hold the lock from BuildHeader to Send):
  // BuildHeader starts a datagram with a body of `bodyLength` bytes (at most
  // kMaxBody) and the next sequence number; false, building nothing, for a
  // longer body. Write the plain body at Body(), then EncryptBody(), then
  // Send(). Bytes 5-6 of a CMD_SYSTEM_MESSAGE acknowledgement are left for
  // the caller (the push's own number) and the counter does not move.
  bool BuildHeader(std::uint32_t bodyLength, std::uint16_t command);
  std::uint8_t* Body();
  std::uint32_t BodyLength() const { return bodyLength_; }
  void EncryptBody();

  // Reading a received datagram (inside a notification handler):
  // DecryptReceived deciphers its body under the channel key; PlainBody is
  // null and PlainLength 0 unless that succeeded.
  bool DecryptReceived();
  const std::uint8_t* PlainBody() const;
  std::uint32_t PlainLength() const;
  const std::uint8_t* ReceivedPacket() const { return receiveBuffer_.get(); }
  std::uint32_t ReceivedLength() const { return receivedLength_; }
  // Command and sequence number (bytes 3-4 and 5-6) of the datagram now in
  // the receive buffer; false when there is none.
  bool ReceivedHeader(std::uint16_t& command, std::uint16_t& sequence) const;

  std::uint16_t LastSequence() const { return lastSequence_; }
  std::uint32_t LastCopyId() const { return lastCopyId_; }

  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }

  // Frees the three buffers and the stored copies, keeping the socket. Only
  // on the way out of the program.
  void ReleaseChannel();

  // Socket operations.
  // Open takes the server address (when given), the version bytes and the
  // account (cut or zero-filled to 16 bytes); makes a socket unless open.
  void Open(const SocketAddress* server, std::uint8_t versionMajor, std::uint8_t versionMinor,
            std::string_view account);
  // Finishes and sends the datagram built since BuildHeader: the byte count;
  // 0 when the send failed (the next BuildHeader makes a new socket); -1
  // when there is no socket or nothing was built. Requests are kept for
  // Resend under the id LastCopyId().
  int Send();
  // Waits up to kReceiveWaitMs for one datagram from the server: its length
  // when it is a push or answers a stored copy; 0 when nothing usable came;
  // -1 when the socket failed (the connection is lost) or is not open.
  int Receive();
  // Sends a stored copy again; false when there is no such copy or the send
  // failed (which, like a failed Send, clears open).
  bool Resend(std::uint32_t copyId);
  bool ReleaseCopy(std::uint32_t copyId);

  SocketAddress ServerAddress() const;
  std::size_t StoredCopyCount() const;
  bool IsOpen() const;

 private:
  PacketChannel(const PacketChannel& other);  // Snapshot, under other's lock
  std::vector<std::uint8_t>* FindCopy(std::uint32_t id);
  bool SendOnSocket(const std::uint8_t* data, std::size_t length);
  void MakeSocket();

  mutable std::recursive_mutex mutex_;
  RandomSource& random_;
  std::uint8_t key_[kTeaKeySize] = {};
  std::unique_ptr<std::uint8_t[]> receiveBuffer_;
  std::uint32_t receivedLength_ = 0;
  std::unique_ptr<std::uint8_t[]> sendBuffer_;
  std::uint32_t bodyLength_ = 0;
  bool built_ = false;  // a datagram was built since the last Send
  std::unique_ptr<std::uint8_t[]> plainBuffer_;
  std::uint32_t plainLength_ = 0;
  // Shared with a Receive in progress on the dispatcher thread, so that a
  // socket replaced meanwhile is closed only when that wait is over.
  std::shared_ptr<UdpSocket> socket_;
  SocketAddress serverAddress_;
  int receiveWaitMs_ = kReceiveWaitMs;
  std::uint8_t versionMajor_ = kClientVersionMajor;
  std::uint8_t versionMinor_ = kClientVersionMinor;
  std::uint8_t account_[datagram::kAccountSize] = {};
  std::uint16_t nextSequence_ = 0;
  std::uint32_t copyCounter_ = 0;
  std::uint16_t lastSequence_ = 0;
  std::uint32_t lastCopyId_ = 0;
  bool open_ = false;
  bool plainValid_ = false;
  std::list<SentCopy> copies_;
};

// Holds a channel's lock for a scope.
class ChannelLock {
 public:
  explicit ChannelLock(PacketChannel& channel) : channel_(channel) { channel_.Lock(); }
  ~ChannelLock() { channel_.Unlock(); }
  ChannelLock(const ChannelLock&) = delete;
  ChannelLock& operator=(const ChannelLock&) = delete;

 private:
  PacketChannel& channel_;
};

}  // namespace yarro
