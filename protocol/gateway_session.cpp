// SPDX-License-Identifier: MIT
#include "protocol/gateway_session.h"

#include <cstring>

#include "protocol/commands.h"

namespace yarro {

// The clock and random source are kept as references, not copied, so both must outlive the
// session; the channel is handed the same random source.
GatewaySession::GatewaySession(NotificationSink* sink, TickClock& clock, RandomSource& random)
    : sink_(sink), clock_(clock), random_(random), channel_(random) {}

// stopping_ is set and the thread handle taken under the request lock, the same lock under which
// StartDispatcher checks stopping_, so no new dispatcher can start after this block. The join
// happens outside the lock because the loop takes that lock as its last step.
GatewaySession::~GatewaySession() {
  std::thread dispatcher;
  {
    std::lock_guard<std::mutex> hold(requestMutex_);
    stopping_ = true;
    dispatcher = std::move(dispatcher_);
  }
  if (dispatcher.joinable()) dispatcher.join();
}

void GatewaySession::SetServerAddress(const SocketAddress& address) {
  serverAddress_ = address;
  // The channel keeps its own copies of the address, version and account. A second call keeps the
  // existing socket and only updates them.
  ChannelLock hold(channel_);
  channel_.Open(&serverAddress_, kClientVersionMajor, kClientVersionMinor, account_);
}

void GatewaySession::RegisterPushWindow(std::uint32_t command, WindowHandle window) {
  if (command == CMD_SYSTEM_MESSAGE) systemMessageWindow_ = window;
  if (command == CMD_FORCED_SIGN_OUT) forcedSignOutWindow_ = window;
}

void GatewaySession::StartDispatcher() {
  std::thread finished;
  {
    std::lock_guard<std::mutex> hold(requestMutex_);
    // A caller arriving while the dispatcher runs, or after destruction began, returns here
    // without touching the thread handle.
    if (dispatcherRunning_ || stopping_) return;
    dispatcherRunning_ = true;
    // A dispatcher that ended after a lost connection cleared the flag as
    // its last step under this lock; all that is left of it is its exit.
    finished = std::move(dispatcher_);
    // The new thread starts while the lock is held, so its loop cannot reach its final flag update
    // until the flag and the handle above are both set.
    dispatcher_ = std::thread([this] { DispatcherLoop(); });
  }
  // The old thread is joined only after the lock is released, so the new dispatcher and other
  // users of the request lock are not held up while it exits.
  if (finished.joinable()) finished.join();
}

bool GatewaySession::DispatcherRunning() const {
  std::lock_guard<std::mutex> hold(requestMutex_);
  return dispatcherRunning_;
}

std::size_t GatewaySession::PendingCount() const {
  std::lock_guard<std::mutex> hold(requestMutex_);
  return pending_.size();
}

std::uint32_t GatewaySession::StartRequest(WindowHandle owner, std::uint32_t type) {
  PendingRequest request;
  {
    ChannelLock hold(channel_);
    // The caller holds the channel lock from its Send through this read, so the copy id and
    // sequence belong to the datagram just sent and not to one built since.
    request.copyId = channel_.LastCopyId();
    request.sequence = channel_.LastSequence();
  }
  request.owner = owner;
  request.sendTime = request.lastSendTime = clock_.Now();
  // Tick arithmetic wraps: a send at 0xFFFFF000 gives a deadline of 0x388, and the dispatcher's
  // signed-difference comparison still places it 5000 ms later.
  request.deadline = request.sendTime + kRequestLifetimeMs;
  request.type = type;
  request.channel = &channel_;
  {
    std::lock_guard<std::mutex> hold(requestMutex_);
    // The request is added before the dispatcher is started, so a dispatcher about to end after a
    // lost connection finds the list non-empty and keeps serving it.
    pending_.push_back(request);
  }
  StartDispatcher();
  return request.sequence;
}

int GatewaySession::SendEnciphered(std::uint16_t command, const std::uint8_t* body, std::uint32_t length) {
  ChannelLock hold(channel_);
  // When the header cannot be built, nothing is copied or sent. Otherwise the plain body is copied
  // in and enciphered, and Send's result (byte count, 0 or -1) is returned.
  if (!channel_.BuildHeader(length, command)) return -1;
  std::memcpy(channel_.Body(), body, length);
  channel_.EncryptBody();
  return channel_.Send();
}

}  // namespace yarro
