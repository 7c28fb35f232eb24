// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <queue>
#include <random>
#include <string>
#include <vector>

#include "bench/gateway_load_options.h"
#include "bench/gateway_load_push_queue.h"

namespace yarro::bench {

using Clock = std::chrono::steady_clock;

// What the fleet saw while measuring.
struct WindowCounts {
  long keepAlivesSent = 0;
  long keepAlivesAnswered = 0;
  long keepAlivesLost = 0;     // no answer within kLostAfterMs
  long pushesQueued = 0;
  long pushesAcked = 0;        // the first copy of each message, acknowledged
  std::vector<std::int64_t> keepAliveMicros;  // round trips of keep-alives sent in the window
  std::vector<std::int64_t> pushMicros;       // queued in the outbox to received
  // The longest keep-alive round trip of each second of the window (by the
  // time it was sent), to see whether slow ones come together.
  std::vector<std::int64_t> worstMicrosBySecond;
};

// Anything unexpected, over the whole run.
struct OddCounts {
  long signInRefusals = 0;
  long signInResends = 0;
  long undecipheredReplies = 0;
  long unmatchedPushes = 0;    // a push no waiting message deciphers (a repeat after the ack)
  long repeatedPushes = 0;     // a message received again, acknowledged again
  long forcedSignOuts = 0;
  long unknownDatagrams = 0;
};

// The simulated cafes: one account and session each, sharing a few UDP
// sockets connected to the server. One thread: an epoll loop that sends
// sign-ins (a window of them at a time), each session's keep-alive on its
// own slot of the period (slots spread evenly), and acknowledgements of the
// system messages it queues through a PushQueue.
//
// Which session a datagram is for: a reply by its sequence number (each
// socket numbers its requests itself, so a number names one request); a
// push, which carries no account, by trying the keys of the sessions on its
// socket that have a message on the way (few at a time).
class CafeFleet {
 public:
  static constexpr std::int64_t kLostAfterMs = 5000;

  CafeFleet(const LoadOptions& options, std::uint16_t serverPort, PushQueue& pushes);
  ~CafeFleet();
  CafeFleet(const CafeFleet&) = delete;
  CafeFleet& operator=(const CafeFleet&) = delete;

  bool Open();
  // Serves until `until`, or until `done` returns true.
  void RunUntil(Clock::time_point until, const std::function<bool()>& done = {});

  int SignedIn() const { return signedIn_; }
  void BeginWindow(bool withPushes);
  void EndWindow();
  // Keep-alives of the window still unanswered count as lost; call last.
  void CountUnanswered();
  // Messages queued and not yet received.
  long PushesOnTheWay() const { return pushesOnTheWay_; }
  WindowCounts& Window() { return window_; }
  const OddCounts& Odd() const { return odd_; }

 private:
  struct Cafe {
    std::string account;
    int socket = 0;
    std::uint8_t key[16] = {};
    bool signedIn = false;
    bool waiting = false;  // a request is on the way
    std::uint16_t sequence = 0;
    Clock::time_point sentAt;
    bool inWindow = false;  // that request went out while measuring
    std::vector<std::uint8_t> signIn;                 // kept to send again unchanged
    std::deque<Clock::time_point> messagesQueuedAt;   // queued, not yet received
    std::deque<std::uint32_t> recentMessageIds;       // received, acknowledged
  };
  struct Due {
    Clock::time_point at;
    int cafe;
    bool operator>(const Due& other) const { return at > other.at; }
  };

  std::uint16_t NextSequence(int socket, int cafe);
  void Send(int socket, const std::vector<std::uint8_t>& datagram);
  void SendSignIns(Clock::time_point now);
  void SendKeepAlives(Clock::time_point now);
  void QueueMessages(Clock::time_point now);
  void Receive(int socket);
  void OnSignInReply(Cafe& cafe, const std::uint8_t* data, std::size_t length, Clock::time_point now);
  void OnKeepAliveReply(Cafe& cafe, const std::uint8_t* data, std::size_t length, Clock::time_point now);
  void OnPush(int socket, const std::uint8_t* data, std::size_t length, Clock::time_point now);
  Clock::time_point FirstSlotAfter(int cafe, Clock::time_point t) const;

  const LoadOptions options_;
  const std::uint16_t serverPort_;
  PushQueue& pushes_;
  const std::vector<std::uint8_t> passwordHash2_;
  int epoll_ = -1;
  std::vector<int> sockets_;
  std::vector<std::uint16_t> nextSequence_;           // per socket
  std::vector<std::vector<std::int32_t>> requester_;  // per socket, per sequence number: the cafe
  std::vector<std::vector<int>> expectingPush_;        // per socket: cafes with a message on the way
  std::vector<Cafe> cafes_;
  std::priority_queue<Due, std::vector<Due>, std::greater<Due>> keepAlives_;
  std::deque<int> signingIn_;
  int nextToSignIn_ = 0;
  int signedIn_ = 0;
  const Clock::time_point start_;
  bool measuring_ = false;
  Clock::time_point windowStart_;
  bool pushing_ = false;
  Clock::time_point lastPushTick_;
  double pushCredit_ = 0;
  long pushesOnTheWay_ = 0;
  std::mt19937 random_{20261212};
  WindowCounts window_;
  OddCounts odd_;
};

}  // namespace yarro::bench
