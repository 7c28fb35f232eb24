// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/random_source.h"
#include "platform/tick_count.h"
#include "platform/udp_socket.h"
#include "protocol/md5.h"
#include "protocol/notification.h"
#include "protocol/packet_channel.h"

namespace yarro {

// The one object through which windows talk to the gateway server. Every
// operation but the dispatcher runs on the window thread. A request goes out
// at once and returns its sequence number (0 when nothing was sent); its
// outcome arrives later as exactly one notification to the window named
// when it was started: NOTIFY_REPLY, NOTIFY_TIMEOUT or NOTIFY_CLOSED.
//
// The dispatcher thread (DispatcherLoop) exists from the first request
// until the connection fails. It receives datagrams, retransmits every
// kResendIntervalMs, expires requests after kRequestLifetimeMs, delivers
// pushes to their registered windows, and calls the NotificationSink while
// holding neither lock, so that a handler may start new requests.
//
// A handler runs while the dispatcher waits for it, so it must never wait
// for a later notification (a nested loop until a reply comes, a sleep for
// one): that notification can only come after the handler has returned.
// Starting requests, showing message boxes and ending the process are fine.
//
// Locks: the channel lock (building and sending, stored copies) and the
// request lock (pending list, dispatcher state). When both are held, the
// channel lock is taken first; the dispatcher never holds both.
class GatewaySession {
 public:
  // A request unanswered for more than 800 ms is sent again...
  static constexpr std::uint32_t kResendIntervalMs = 800;
  // ...until 5000 ms after its first transmission, when it expires.
  static constexpr std::uint32_t kRequestLifetimeMs = 5000;
  // Pushes whose number is among the last 20 delivered are duplicates.
  static constexpr std::size_t kRecentPushCount = 20;
  static constexpr std::size_t kAccountSize = 17;   // 16 characters and a terminator
  static constexpr std::size_t kPasswordSize = 30;  // the password as typed, not terminated

  // `sink` receives every notification and must outlive the session; it
  // may also be given later, before the first request. The clock and the
  // random source are the system's unless a test passes its own.
  explicit GatewaySession(NotificationSink* sink = nullptr, TickClock& clock = SystemClock(),
                          RandomSource& random = SystemRandom());
  // Stops the dispatcher and waits for it (at most one receive wait, plus
  // a handler it is running); pending requests are dropped unnotified.
  // Not from inside a notification handler.
  ~GatewaySession();
  GatewaySession(const GatewaySession&) = delete;
  GatewaySession& operator=(const GatewaySession&) = delete;

  void SetNotificationSink(NotificationSink* sink) { sink_ = sink; }

  // Signs in with the password as typed (`password`, `passwordLength`
  // bytes) or, when `password` is null, with a stored PasswordHash and the
  // stored password length. Resolves the gateway, derives PasswordHash and
  // PasswordHash2, sends the 122-byte request and starts a request of type
  // CMD_SIGN_IN. The sequence number, or 0.
  std::uint32_t StartSignIn(WindowHandle owner, std::string_view account, const char* password,
                            std::uint32_t passwordLength, const std::uint8_t* storedHash);

  // Sends one command: CMD_SIGN_OUT (PasswordHash2), CMD_KEEP_ALIVE (the
  // account, zero-filled to 16 bytes), CMD_VERSION_CHECK (00 01 00 04); any
  // other type carries one zero byte. CMD_FORCED_SIGN_OUT is the
  // acknowledgement of that push: its sequence number is returned but no
  // request is started and no notification follows. CMD_SYSTEM_MESSAGE
  // (whose acknowledgement is AckSystemMessage) and types above 0xFFFF are
  // refused with 0. Otherwise the request's sequence number, or 0 when the
  // datagram did not go out.
  std::uint32_t SendCommand(WindowHandle owner, std::uint32_t type);

  // CMD_CHANGE_PASSWORD: PasswordHash, then the MD5 of the new password's
  // bytes. The sequence number, or 0.
  std::uint32_t ChangePassword(WindowHandle owner, std::string_view newPassword);
  // After the server accepted the change: PasswordHash becomes the MD5 of
  // the new password and PasswordHash2 the MD5 of that, so that the next
  // sign-out carries the new one. The session key does not change.
  void AcceptNewPassword(std::string_view newPassword);

  // Acknowledges a system-message push: command 5 with the push's own
  // sequence number, its message id and kind. No request, no notification.
  bool AckSystemMessage(std::uint16_t pushSequence, std::uint32_t messageId, std::uint16_t messageKind);

  // CMD_SYSTEM_MESSAGE pushes go to one window, CMD_FORCED_SIGN_OUT pushes
  // to another; other commands are ignored. Registered for the session's
  // life; 0 unregisters.
  void RegisterPushWindow(std::uint32_t command, WindowHandle window);

  // Starts the dispatcher thread unless it is running.
  void StartDispatcher();

  // The gateway's address. The sign-in sets it from the resolved host
  // name; tests point it at their own server. Also hands it, with the
  // version and the account, to the channel (PacketChannel::Open).
  void SetServerAddress(const SocketAddress& address);
  SocketAddress ServerAddress() const { return serverAddress_; }

  PacketChannel& Channel() { return channel_; }
  bool SocketsReady() const { return socketsReady_; }
  const char* Account() const { return account_; }
  // Zeroes the account (the sign-in dialog does so before the register page).
  void ClearAccount() { std::fill(std::begin(account_), std::end(account_), '\0'); }
  std::uint32_t PasswordLength() const { return passwordLength_; }
  const std::uint8_t* PasswordHash() const { return passwordHash_; }
  const std::uint8_t* PasswordHash2() const { return passwordHash2_; }
  const std::uint8_t* SignInKey() const { return signInKey_; }
  bool SignedInWithHash() const { return signedInWithHash_; }
  WindowHandle SystemMessageWindow() const { return systemMessageWindow_; }
  WindowHandle ForcedSignOutWindow() const { return forcedSignOutWindow_; }
  bool DispatcherRunning() const;
  std::size_t PendingCount() const;

 private:
  // The steps after a request's datagram went out: records it as pending
  // (copy id and sequence from the channel, send time now, deadline 5000 ms
  // later), starts the dispatcher and returns the sequence number. Call it
  // right after a successful Send, with the channel lock still held, so
  // that the numbers read are that datagram's.
  std::uint32_t StartRequest(WindowHandle owner, std::uint32_t type);

  // Builds `command` with `body`, enciphers it under the channel key and
  // sends it, all under the channel lock (which the caller may hold too,
  // to call StartRequest afterwards). Send's result.
  int SendEnciphered(std::uint16_t command, const std::uint8_t* body, std::uint32_t length);

  void DispatcherLoop();
  void Notify(WindowHandle window, NotifyCode code, const PendingRequest& record);

  std::atomic<NotificationSink*> sink_;
  TickClock& clock_;
  RandomSource& random_;

  bool socketsReady_ = true;  // no socket library to start here
  SocketAddress serverAddress_;
  char account_[kAccountSize] = {};
  std::uint8_t password_[kPasswordSize] = {};
  std::uint32_t passwordLength_ = 0;
  std::uint8_t passwordHash_[kMd5DigestSize] = {};
  std::uint8_t passwordHash2_[kMd5DigestSize] = {};
  std::uint8_t signInKey_[kMd5DigestSize] = {};
  std::atomic<WindowHandle> systemMessageWindow_{0};
  std::atomic<WindowHandle> forcedSignOutWindow_{0};
  bool signedInWithHash_ = false;

  // Guarded by requestMutex_.
  mutable std::mutex requestMutex_;
  std::list<PendingRequest> pending_;
  bool dispatcherRunning_ = false;
  std::thread dispatcher_;
  std::atomic<bool> stopping_{false};

  PacketChannel channel_;
};

}  // namespace yarro
