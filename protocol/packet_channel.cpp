// SPDX-License-Identifier: MIT
#include "protocol/packet_channel.h"

#include <algorithm>
#include <cstring>

#include "protocol/byte_order.h"
#include "protocol/cipher.h"

namespace yarro {
namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

// Gives the snapshot its own 5120-byte array holding a byte-for-byte copy of the source, so later
// changes to either channel's buffers do not reach the other. A missing source buffer stays
// missing.
std::unique_ptr<std::uint8_t[]> CopyBuffer(const std::unique_ptr<std::uint8_t[]>& from) {
  if (!from) return nullptr;
  auto to = std::make_unique<std::uint8_t[]>(PacketChannel::kBufferSize);
  std::memcpy(to.get(), from.get(), PacketChannel::kBufferSize);
  return to;
}

// Allocates only when the buffer is missing, so an existing buffer and its contents are reused.
void MakeBuffer(std::unique_ptr<std::uint8_t[]>& buffer) {
  if (!buffer) buffer = std::make_unique<std::uint8_t[]>(PacketChannel::kBufferSize);
}

}  // namespace

PacketChannel::PacketChannel(RandomSource& random) : random_(random) {}

// Copies the buffers, lengths, version, account, key and sequence state. It leaves socket_, open_,
// built_ and copies_ at their defaults, which gives a snapshot with no socket, not open, with
// nothing built and no stored copies. The new mutex_ is a fresh, unlocked one.
PacketChannel::PacketChannel(const PacketChannel& other)
    : random_(other.random_),
      receiveBuffer_(CopyBuffer(other.receiveBuffer_)),
      receivedLength_(other.receivedLength_),
      sendBuffer_(CopyBuffer(other.sendBuffer_)),
      bodyLength_(other.bodyLength_),
      plainBuffer_(CopyBuffer(other.plainBuffer_)),
      plainLength_(other.plainLength_),
      serverAddress_(other.serverAddress_),
      receiveWaitMs_(other.receiveWaitMs_),
      versionMajor_(other.versionMajor_),
      versionMinor_(other.versionMinor_),
      nextSequence_(other.nextSequence_),
      copyCounter_(other.copyCounter_),
      lastSequence_(other.lastSequence_),
      lastCopyId_(other.lastCopyId_),
      plainValid_(other.plainValid_) {
  // The fixed-size key and account arrays are copied here, outside the initializer list.
  std::memcpy(key_, other.key_, sizeof key_);
  std::memcpy(account_, other.account_, sizeof account_);
}

PacketChannel::~PacketChannel() = default;  // buffers, copies and socket go with their owners

// Holds this channel's lock for the whole copy, so the dispatcher or a builder cannot change a
// buffer or length halfway through. Plain new is used because the copy constructor is private.
std::unique_ptr<PacketChannel> PacketChannel::Snapshot() {
  Hold hold(mutex_);
  return std::unique_ptr<PacketChannel>(new PacketChannel(*this));
}

// The null check comes before the lock. Otherwise exactly kTeaKeySize bytes are read from `key`.
void PacketChannel::SetKey(const std::uint8_t* key) {
  if (key == nullptr) return;
  Hold hold(mutex_);
  std::memcpy(key_, key, sizeof key_);
}

// A socket is made when the channel is not open, before the length is checked, so a refused body
// still leaves a socket behind. Bytes 23-24 and the end marker are not written here.
bool PacketChannel::BuildHeader(std::uint32_t bodyLength, std::uint16_t command) {
  Hold hold(mutex_);
  if (!open_) MakeSocket();
  if (bodyLength > kMaxBody) return false;
  MakeBuffer(sendBuffer_);
  bodyLength_ = bodyLength;

  std::uint8_t* p = sendBuffer_.get();
  p[0] = datagram::kStartMarker;
  p[1] = versionMajor_;
  p[2] = versionMinor_;
  WriteBig16(command, p + datagram::kCommandOffset);
  std::memcpy(p + datagram::kAccountOffset, account_, sizeof account_);

  // A channel's first number is random and never 0; then the numbers count
  // up, skipping 0 after 0xFFFF. An acknowledgement of a system message
  // carries the push's number instead and takes none.
  while (nextSequence_ == 0) nextSequence_ = static_cast<std::uint16_t>(random_.Next32() & 0xFFFF);
  // Example: with nextSequence_ at 0xFFFF, the datagram carries 0xFFFF and the counter wraps to 0,
  // which is then replaced by 1. For CMD_SYSTEM_MESSAGE, bytes 5-6 keep whatever the buffer held
  // until the caller writes them.
  if (command != CMD_SYSTEM_MESSAGE) {
    WriteBig16(nextSequence_, p + datagram::kSequenceOffset);
    if (++nextSequence_ == 0) nextSequence_ = 1;
  }
  // Send checks this flag and returns -1 when nothing was built.
  built_ = true;
  return true;
}

// The pointer is at byte 25 of the send buffer. It is null before the first BuildHeader and stays
// valid until ReleaseChannel frees the buffer.
std::uint8_t* PacketChannel::Body() {
  Hold hold(mutex_);
  return sendBuffer_ ? sendBuffer_.get() + datagram::kBodyOffset : nullptr;
}

void PacketChannel::EncryptBody() {
  Hold hold(mutex_);
  // The body is at most kMaxBody bytes after BuildHeader; enciphering it
  // again and again must still not run past the buffer.
  constexpr std::size_t kRoom = kBufferSize - datagram::kOverhead;  // 5094
  // The check uses kRoom = 5120 - 26 = 5094. Each call enciphers the current body, so repeated
  // calls lengthen it, and the check stops any output that would pass the end marker's place. The
  // body is first copied to `plain` because the cipher writes its output over the same bytes.
  if (!sendBuffer_ || CipherOutputLength(bodyLength_) > kRoom) return;
  std::uint8_t plain[kRoom];
  std::uint8_t* body = sendBuffer_.get() + datagram::kBodyOffset;
  std::memcpy(plain, body, bodyLength_);
  std::size_t cipherLength = 0;
  CipherEncrypt(plain, bodyLength_, key_, body, cipherLength, random_);
  // Send uses this length, which is now the enciphered one.
  bodyLength_ = static_cast<std::uint32_t>(cipherLength);
}

// Clearing the state first means that a failed or refused decipher leaves PlainBody null and
// PlainLength 0. Example: a 106-byte datagram gives 96 cipher bytes starting at byte 9.
bool PacketChannel::DecryptReceived() {
  Hold hold(mutex_);
  plainLength_ = 0;
  plainValid_ = false;
  if (receivedLength_ < datagram::kReplyOverhead || !receiveBuffer_) return false;
  MakeBuffer(plainBuffer_);
  std::size_t length = kBufferSize;
  // `length` goes in as the plain buffer's capacity, 5120, and comes back as the deciphered
  // length.
  if (CipherDecrypt(receiveBuffer_.get() + datagram::kReplyBodyOffset, receivedLength_ - datagram::kReplyOverhead,
                    key_, plainBuffer_.get(), length)) {
    plainLength_ = static_cast<std::uint32_t>(length);
    plainValid_ = true;
  }
  return plainValid_;
}

const std::uint8_t* PacketChannel::PlainBody() const {
  Hold hold(mutex_);
  return plainValid_ ? plainBuffer_.get() : nullptr;
}

std::uint32_t PacketChannel::PlainLength() const {
  Hold hold(mutex_);
  return plainValid_ ? plainLength_ : 0;
}

// At least 11 bytes must be in the buffer. Both fields are read big-endian.
bool PacketChannel::ReceivedHeader(std::uint16_t& command, std::uint16_t& sequence) const {
  Hold hold(mutex_);
  if (!receiveBuffer_ || receivedLength_ < datagram::kMinReceived) return false;
  command = ReadBig16(receiveBuffer_.get() + datagram::kCommandOffset);
  sequence = ReadBig16(receiveBuffer_.get() + datagram::kSequenceOffset);
  return true;
}

// Pointers returned earlier by Body, PlainBody and ReceivedPacket refer to freed memory after this
// call. The socket and open_ are left untouched.
void PacketChannel::ReleaseChannel() {
  Hold hold(mutex_);
  receiveBuffer_.reset();
  sendBuffer_.reset();
  plainBuffer_.reset();
  receivedLength_ = bodyLength_ = plainLength_ = 0;
  plainValid_ = built_ = false;
  copies_.clear();
}

SocketAddress PacketChannel::ServerAddress() const {
  Hold hold(mutex_);
  return serverAddress_;
}

// Counts the requests kept for Resend that have not yet been released.
std::size_t PacketChannel::StoredCopyCount() const {
  Hold hold(mutex_);
  return copies_.size();
}

bool PacketChannel::IsOpen() const {
  Hold hold(mutex_);
  return open_;
}

}  // namespace yarro
