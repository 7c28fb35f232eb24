// SPDX-License-Identifier: MIT
// The PacketChannel's socket operations: Open, Send, Receive, Resend,
// ReleaseCopy.
#include <algorithm>
#include <cstring>

#include "protocol/byte_order.h"
#include "protocol/packet_channel.h"

namespace yarro {
namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

}  // namespace

void PacketChannel::MakeSocket() {
  // A socket that cannot be made still counts as open: Send then reports -1
  // and the dispatcher's Receive a lost connection.
  socket_ = std::make_shared<UdpSocket>();
  socket_->Open();
  open_ = true;
}

void PacketChannel::Open(const SocketAddress* server, std::uint8_t versionMajor, std::uint8_t versionMinor,
                         std::string_view account) {
  Hold hold(mutex_);
  if (server != nullptr) serverAddress_ = *server;
  versionMajor_ = versionMajor;
  versionMinor_ = versionMinor;
  std::memset(account_, 0, sizeof account_);
  std::memcpy(account_, account.data(), std::min(account.size(), sizeof account_));
  if (!open_) MakeSocket();
}

bool PacketChannel::SendOnSocket(const std::uint8_t* data, std::size_t length) {
  // Connected to the server so that a closed port comes back as a failed
  // receive; connected again when the server address has changed.
  return socket_->Connect(serverAddress_) && socket_->Send(data, length) > 0;
}

int PacketChannel::Send() {
  Hold hold(mutex_);
  if (!open_ || !socket_ || !socket_->IsOpen() || !sendBuffer_ || !built_) return -1;
  built_ = false;

  std::uint8_t* p = sendBuffer_.get();
  const std::size_t total = bodyLength_ + datagram::kOverhead;
  p[datagram::kBodyOffset + bodyLength_] = datagram::kEndMarker;
  WriteBig16(static_cast<std::uint16_t>(total), p + datagram::kLengthOffset);
  lastSequence_ = ReadBig16(p + datagram::kSequenceOffset);

  const bool isRequest = IsRequestCommand(ReadBig16(p + datagram::kCommandOffset));
  if (isRequest) {
    copies_.push_back({++copyCounter_, std::vector<std::uint8_t>(p, p + total)});
    lastCopyId_ = copyCounter_;
  }
  if (SendOnSocket(p, total)) return static_cast<int>(total);

  // Nothing went out, so no request will be made for this copy.
  if (isRequest) copies_.pop_back();
  open_ = false;
  return 0;
}

int PacketChannel::Receive() {
  std::shared_ptr<UdpSocket> socket;
  {
    Hold hold(mutex_);
    if (!open_ || !socket_ || !socket_->IsOpen()) return -1;
    plainValid_ = false;
    socket = socket_;
  }
  // Wait without the lock, so that the window thread can build and send
  // meanwhile; `socket` keeps this one alive should it be replaced.
  switch (socket->WaitReadable(receiveWaitMs_)) {
    case UdpSocket::WaitResult::kFailed:
      return -1;
    case UdpSocket::WaitResult::kTimedOut:
      return 0;
    case UdpSocket::WaitResult::kReadable:
      break;
  }

  Hold hold(mutex_);
  if (!receiveBuffer_) receiveBuffer_ = std::make_unique<std::uint8_t[]>(kBufferSize);
  const UdpSocket::Received got = socket->Receive(receiveBuffer_.get(), kBufferSize);
  if (socket != socket_) return 0;  // the window thread replaced it meanwhile
  if (got.status == UdpSocket::ReceiveStatus::kNothing) return 0;
  if (got.status == UdpSocket::ReceiveStatus::kFailed) {
    open_ = false;
    receivedLength_ = 0;
    return -1;
  }
  receivedLength_ = 0;
  if (got.length > kBufferSize || got.length < datagram::kMinReceived) return 0;
  if (got.from != serverAddress_) return 0;
  receivedLength_ = static_cast<std::uint32_t>(got.length);

  const std::uint8_t* p = receiveBuffer_.get();
  if (IsPushCommand(ReadBig16(p + datagram::kCommandOffset))) return static_cast<int>(got.length);
  // A reply is taken only while its request's copy is kept: a late reply, a
  // second reply, or an unknown number is dropped here.
  const bool answersCopy = std::any_of(copies_.begin(), copies_.end(), [&](const SentCopy& copy) {
    return std::memcmp(copy.datagram.data() + datagram::kSequenceOffset, p + datagram::kSequenceOffset, 2) == 0;
  });
  if (!answersCopy) {
    receivedLength_ = 0;
    return 0;
  }
  return static_cast<int>(got.length);
}

bool PacketChannel::Resend(std::uint32_t copyId) {
  Hold hold(mutex_);
  const std::vector<std::uint8_t>* copy = FindCopy(copyId);
  if (copy == nullptr || !open_ || !socket_ || !socket_->IsOpen()) return false;
  const std::size_t length = ReadBig16(copy->data() + datagram::kLengthOffset);
  if (length > copy->size()) return false;
  if (SendOnSocket(copy->data(), length)) return true;
  // Linux hands a pending port-unreachable to whichever call comes next on
  // the socket; when that is a send, the receive never sees it. Treat the
  // failed send as the lost connection it reports, as Send does, so that the
  // dispatcher's next receive fails.
  open_ = false;
  return false;
}

bool PacketChannel::ReleaseCopy(std::uint32_t copyId) {
  Hold hold(mutex_);
  const auto found =
      std::find_if(copies_.begin(), copies_.end(), [copyId](const SentCopy& copy) { return copy.id == copyId; });
  if (found == copies_.end()) return false;
  copies_.erase(found);
  return true;
}

std::vector<std::uint8_t>* PacketChannel::FindCopy(std::uint32_t id) {
  for (SentCopy& copy : copies_) {
    if (copy.id == id) return &copy.datagram;
  }
  return nullptr;
}

}  // namespace yarro
