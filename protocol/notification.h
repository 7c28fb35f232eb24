// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

namespace yarro {

class PacketChannel;

// A window as the protocol knows it: an opaque number handed out by the
// window layer. 0 names no window.
using WindowHandle = std::uintptr_t;

// The message by which every outcome of a request, and every push, reaches
// its window.
inline constexpr unsigned WM_GATEWAY_NOTIFY = 0x600;

enum NotifyCode : unsigned {
  NOTIFY_CLOSED = 1,   // the connection failed; the request is dropped unanswered
  NOTIFY_TIMEOUT = 2,  // no reply within 5000 ms of the first transmission
  NOTIFY_REPLY = 3,    // the reply (or push) is in the record's channel
};

// The record a window receives with WM_GATEWAY_NOTIFY. It belongs to the
// dispatcher and is gone when the handler returns: copy what you need.
struct PendingRequest {
  std::uint32_t copyId = 0;  // 0 in a push or connection-failure record
  WindowHandle owner = 0;
  std::uint32_t sendTime = 0;      // tick count, ms
  std::uint32_t lastSendTime = 0;  // tick count, ms
  std::uint32_t deadline = 0;      // sendTime + 5000
  std::uint32_t type = 0;          // command code
  std::uint32_t sequence = 0;      // 16-bit sequence number of the datagram
  PacketChannel* channel = nullptr;
};

// Where the dispatcher sends WM_GATEWAY_NOTIFY. The call is synchronous: it
// returns when the window's handler has returned. The dispatcher holds no
// lock during the call, so a handler may start new requests. A window that
// no longer exists drops the notification.
class NotificationSink {
 public:
  virtual ~NotificationSink() = default;
  virtual void Notify(WindowHandle window, NotifyCode code, const PendingRequest& record) = 0;
};

}  // namespace yarro
