// SPDX-License-Identifier: MIT
#include "bench/gateway_load_fleet.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bench/gateway_load_database.h"
#include "protocol/commands.h"
#include "tests/support/client_datagrams.h"

namespace yarro::bench {
namespace {

// A sign-in without an answer after this long is sent again, unchanged.
constexpr auto kSignInResend = std::chrono::milliseconds(3000);
// Sign-ins come back in a burst; keep-alives and pushes trickle. 4 MiB per
// socket holds any burst the sign-in window allows.
constexpr int kReceiveBufferBytes = 4 << 20;
// QueueMessages acts only once this much time has passed since its last tick, so messages go to
// the PushQueue in small batches. At 5 per second each tick adds about 0.5 credit, so one message
// is queued on every second tick.
constexpr auto kPushTick = std::chrono::milliseconds(100);
// Acknowledged message ids a session remembers, to acknowledge a repeat
// again without counting it twice.
constexpr std::size_t kRecentIds = 8;

// Truncates to whole microseconds, the unit of every time kept in WindowCounts.
std::int64_t Micros(Clock::duration d) { return std::chrono::duration_cast<std::chrono::microseconds>(d).count(); }

}  // namespace

// Cafe i signs in as AccountName(i) and uses socket i % sockets; with 1000 sessions on 4 sockets,
// cafe 6 uses socket 2. start_ is the origin that FirstSlotAfter spreads the keep-alive slots
// from. No socket exists until Open.
CafeFleet::CafeFleet(const LoadOptions& options, std::uint16_t serverPort, PushQueue& pushes)
    : options_(options),
      serverPort_(serverPort),
      pushes_(pushes),
      passwordHash2_(test::PasswordHash2(LoadDatabase::kPassword)),
      start_(Clock::now()) {
  cafes_.resize(static_cast<std::size_t>(options.sessions));
  for (int i = 0; i < options.sessions; ++i) {
    cafes_[i].account = LoadDatabase::AccountName(i);
    cafes_[i].socket = i % options.sockets;
  }
}

// Closes whatever Open created, even when Open failed partway through.
CafeFleet::~CafeFleet() {
  for (int fd : sockets_) ::close(fd);
  if (epoll_ >= 0) ::close(epoll_);
}

// Each socket is connected to the server on loopback, so recv sees only the server's datagrams.
// Epoll's data carries the socket's index, which Receive gets back. On the first failure Open
// returns false, and the descriptors made so far stay in sockets_ for the destructor. The
// per-socket tables are sized only after every socket succeeded, so RunUntil needs a successful
// Open first.
bool CafeFleet::Open() {
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_ < 0) return false;
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(serverPort_);
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < options_.sockets; ++i) {
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockets_.push_back(fd);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) return false;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u32 = static_cast<std::uint32_t>(i);
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) return false;
  }
  nextSequence_.assign(sockets_.size(), 1);
  // Indexed by the whole 16-bit sequence number; -1 means no request has used that number.
  requester_.assign(sockets_.size(), std::vector<std::int32_t>(65536, -1));
  expectingPush_.assign(sockets_.size(), {});
  return true;
}

// Each socket counts its own numbers up, skipping 0 as the client does; at
// a keep-alive every 30 s per session a number comes round again only after
// minutes, long after its answer.
std::uint16_t CafeFleet::NextSequence(int socket, int cafe) {
  // After 65535 the counter wraps to 0 and is set to 1, so 65535 is followed by 1. The cafe is
  // recorded as the requester, which overwrites whoever last used the number.
  std::uint16_t& next = nextSequence_[socket];
  const std::uint16_t sequence = next;
  if (++next == 0) next = 1;
  requester_[socket][sequence] = cafe;
  return sequence;
}

void CafeFleet::Send(int socket, const std::vector<std::uint8_t>& datagram) {
  // Loopback drops nothing on send; a full buffer shows up as a lost answer.
  (void)::send(sockets_[socket], datagram.data(), datagram.size(), MSG_DONTWAIT);
}

// The phase is period * cafe / sessions: with a 30 s period and 1000 sessions, cafe 250 starts at
// 7.5 s. For t = start + 40 s, (40 - 7.5) / 30 floors to 1, plus 1 gives 2, so the slot is start +
// 67.5 s. A t that falls exactly on a slot gets the following slot.
Clock::time_point CafeFleet::FirstSlotAfter(int cafe, Clock::time_point t) const {
  const Clock::duration period = std::chrono::seconds(options_.periodSeconds);
  const Clock::duration phase = period * cafe / options_.sessions;
  const Clock::time_point first = start_ + phase;
  if (t < first) return first;
  return first + ((t - first) / period + 1) * period;
}

// Each pass checks the deadline and `done` (an empty function is skipped), sends due sign-ins and
// keep-alives, and queues messages if the window pushes. It then waits at most 5 ms, or until the
// next keep-alive is due, and drains every socket that is ready.
void CafeFleet::RunUntil(Clock::time_point until, const std::function<bool()>& done) {
  epoll_event events[64];
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (now >= until || (done && done())) return;
    SendSignIns(now);
    SendKeepAlives(now);
    if (pushing_) QueueMessages(now);

    Clock::time_point wake = std::min(until, now + std::chrono::milliseconds(5));
    if (!keepAlives_.empty()) wake = std::min(wake, keepAlives_.top().at);
    // Rounded up: a wait of 0 for a keep-alive due in half a millisecond
    // would spin. Sending up to a millisecond late does not touch the round
    // trips, which start when the datagram goes out.
    const auto waitMs = std::max<std::int64_t>(
        0, std::chrono::ceil<std::chrono::milliseconds>(wake - now).count());
    // A negative n, such as an interrupted wait, handles no socket and just starts the next pass.
    const int n = ::epoll_wait(epoll_, events, 64, static_cast<int>(waitMs));
    for (int i = 0; i < n; ++i) Receive(static_cast<int>(events[i].data.u32));
  }
}

// signingIn_ holds cafe indices in the order their sign-ins went out.
void CafeFleet::SendSignIns(Clock::time_point now) {
  // Sign-ins without an answer go out again, unchanged (the server answers
  // a repeat with the answer it gave).
  for (int index : signingIn_) {
    Cafe& cafe = cafes_[index];
    if (cafe.waiting && now - cafe.sentAt >= kSignInResend) {
      Send(cafe.socket, cafe.signIn);
      cafe.sentAt = now;
      ++odd_.signInResends;
    }
  }
  while (!signingIn_.empty() && !cafes_[signingIn_.front()].waiting) signingIn_.pop_front();
  while (nextToSignIn_ < options_.sessions && static_cast<int>(signingIn_.size()) < options_.signInWindow) {
    const int index = nextToSignIn_++;
    Cafe& cafe = cafes_[index];
    // The id is "load" followed by the index's bytes in host order, with the rest zero, so each
    // cafe's id is distinct.
    std::uint8_t machineId[16] = {'l', 'o', 'a', 'd'};
    std::memcpy(machineId + 4, &index, sizeof index);
    cafe.sequence = NextSequence(cafe.socket, index);
    cafe.signIn = test::SignInRequest(cafe.sequence, cafe.account, passwordHash2_, machineId);
    cafe.waiting = true;
    cafe.sentAt = now;
    Send(cafe.socket, cafe.signIn);
    signingIn_.push_back(index);
  }
}

// Each due entry is popped and pushed back one period later. A cafe that is not signed in is
// dropped from the schedule.
void CafeFleet::SendKeepAlives(Clock::time_point now) {
  while (!keepAlives_.empty() && keepAlives_.top().at <= now) {
    const Due due = keepAlives_.top();
    keepAlives_.pop();
    Cafe& cafe = cafes_[due.cafe];
    if (!cafe.signedIn) continue;
    // Scheduled from the slot, not from now, so a late send does not shift the cafe's slot.
    keepAlives_.push({due.at + std::chrono::seconds(options_.periodSeconds), due.cafe});
    if (cafe.waiting && cafe.inWindow) ++window_.keepAlivesLost;  // still unanswered a period later
    // A new number replaces the old request, so a late answer to the previous keep-alive no longer
    // matches and is counted as unknown.
    cafe.sequence = NextSequence(cafe.socket, due.cafe);
    cafe.waiting = true;
    cafe.sentAt = now;
    // Only requests that went out while measuring are counted when their answer comes.
    cafe.inWindow = measuring_;
    if (measuring_) ++window_.keepAlivesSent;
    Send(cafe.socket, test::SessionRequest(CMD_KEEP_ALIVE, cafe.sequence, cafe.account, {}, cafe.key));
  }
}

// Credit grows by pushRate for each second elapsed, and each whole credit picks a random cafe. The
// generator has a fixed seed, so every run picks the same cafes. A pick that lands on a cafe not
// signed in still spends its credit.
void CafeFleet::QueueMessages(Clock::time_point now) {
  if (now - lastPushTick_ < kPushTick) return;
  pushCredit_ += options_.pushRate * std::chrono::duration<double>(now - lastPushTick_).count();
  lastPushTick_ = now;
  std::vector<std::string> accounts;
  std::uniform_int_distribution<int> pick(0, options_.sessions - 1);
  for (; pushCredit_ >= 1; pushCredit_ -= 1) {
    const int index = pick(random_);
    Cafe& cafe = cafes_[index];
    if (!cafe.signedIn) continue;
    // A cafe is listed on its socket only when its first message goes out, so it appears there
    // once. messagesQueuedAt keeps one time per message, oldest first.
    if (cafe.messagesQueuedAt.empty()) expectingPush_[cafe.socket].push_back(index);
    cafe.messagesQueuedAt.push_back(now);
    accounts.push_back(cafe.account);
  }
  if (accounts.empty()) return;
  window_.pushesQueued += static_cast<long>(accounts.size());
  pushesOnTheWay_ += static_cast<long>(accounts.size());
  // The database write happens later, on the PushQueue's thread, so delivery times include that
  // wait.
  pushes_.Queue(std::move(accounts));
}

void CafeFleet::Receive(int socket) {
  std::uint8_t buffer[8192];
  for (;;) {
    const ssize_t n = ::recv(sockets_[socket], buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0) return;  // EAGAIN, or an ICMP error if the server went away
    const Clock::time_point now = Clock::now();
    const auto length = static_cast<std::size_t>(n);
    // Too short to hold a command and a sequence number.
    if (length < datagram::kMinReceived) {
      ++odd_.unknownDatagrams;
      continue;
    }
    const std::uint16_t command = ReadBig16(buffer + datagram::kCommandOffset);
    const std::uint16_t sequence = ReadBig16(buffer + datagram::kSequenceOffset);
    if (IsPushCommand(command)) {
      OnPush(socket, buffer, length, now);
      continue;
    }
    const std::int32_t index = requester_[socket][sequence];
    // The reply must carry the cafe's current number while the cafe waits. A duplicate, or an
    // answer to a request already replaced, counts as unknown.
    if (index < 0 || !cafes_[index].waiting || cafes_[index].sequence != sequence) {
      ++odd_.unknownDatagrams;
      continue;
    }
    if (command == CMD_SIGN_IN) {
      OnSignInReply(cafes_[index], buffer, length, now);
    } else if (command == CMD_KEEP_ALIVE) {
      OnKeepAliveReply(cafes_[index], buffer, length, now);
    } else {
      ++odd_.unknownDatagrams;
    }
  }
}

// All accounts share kPassword, so one key deciphers every sign-in reply. If the reply does not
// decipher, the cafe stays waiting and its sign-in is sent again.
void CafeFleet::OnSignInReply(Cafe& cafe, const std::uint8_t* data, std::size_t length, Clock::time_point now) {
  const auto body = test::ServerBody(data, length, passwordHash2_.data());
  if (!body) {
    ++odd_.undecipheredReplies;
    return;
  }
  const SignInReply reply = ReadSignInReply(body->data(), body->size());
  cafe.waiting = false;
  cafe.signIn.clear();
  cafe.signIn.shrink_to_fit();
  // A refused cafe is never signed in and never scheduled for keep-alives. Only the first three
  // refusals are printed.
  if (!reply.SignedIn()) {
    if (++odd_.signInRefusals <= 3) {
      std::fprintf(stderr, "gateway_load: sign-in of %s answered %u\n", cafe.account.c_str(),
                   static_cast<unsigned>(reply.result));
    }
    return;
  }
  std::memcpy(cafe.key, reply.sessionKey, sizeof cafe.key);
  cafe.signedIn = true;
  ++signedIn_;
  // The index comes from the cafe's position, so `cafe` must be an element of cafes_.
  const int index = static_cast<int>(&cafe - cafes_.data());
  keepAlives_.push({FirstSlotAfter(index, now), index});
}

void CafeFleet::OnKeepAliveReply(Cafe& cafe, const std::uint8_t* data, std::size_t length, Clock::time_point now) {
  // The cafe stays waiting, so this keep-alive later counts as lost.
  if (!test::ServerBody(data, length, cafe.key)) {
    ++odd_.undecipheredReplies;
    return;
  }
  cafe.waiting = false;
  const Clock::duration roundTrip = now - cafe.sentAt;
  if (!cafe.inWindow) return;
  // An answer later than 5000 ms counts as lost, not as answered.
  if (roundTrip > std::chrono::milliseconds(kLostAfterMs)) {
    ++window_.keepAlivesLost;
  } else {
    ++window_.keepAlivesAnswered;
    window_.keepAliveMicros.push_back(Micros(roundTrip));
    // The second of the window the request was sent in, with times before the start clamped to 0.
    // A request sent 12.7 s in goes to slot 12. The vector grows on demand, and seconds with no
    // answer hold 0.
    const auto second = static_cast<std::size_t>(std::max<std::int64_t>(
        0, std::chrono::duration_cast<std::chrono::seconds>(cafe.sentAt - windowStart_).count()));
    if (window_.worstMicrosBySecond.size() <= second) window_.worstMicrosBySecond.resize(second + 1, 0);
    window_.worstMicrosBySecond[second] = std::max(window_.worstMicrosBySecond[second], Micros(roundTrip));
  }
}

// A push names no account. It is tried with the key of each cafe on this socket that has a message
// on the way, in list order, and the first that deciphers it takes it.
void CafeFleet::OnPush(int socket, const std::uint8_t* data, std::size_t length, Clock::time_point now) {
  const std::uint16_t command = ReadBig16(data + datagram::kCommandOffset);
  const std::uint16_t pushSequence = ReadBig16(data + datagram::kSequenceOffset);
  if (command == CMD_FORCED_SIGN_OUT) {
    ++odd_.forcedSignOuts;
    return;
  }
  std::vector<int>& waiting = expectingPush_[socket];
  for (auto it = waiting.begin(); it != waiting.end(); ++it) {
    Cafe& cafe = cafes_[*it];
    const auto body = test::ServerBody(data, length, cafe.key);
    if (!body) continue;
    const auto message = ReadSystemMessage(body->data(), body->size());
    // Deciphered but unreadable: the push is counted and dropped without an acknowledgement.
    if (!message) {
      ++odd_.undecipheredReplies;
      return;
    }
    // The acknowledgement goes out even for a repeat, so the server can stop sending it.
    Send(socket, test::SystemMessageAck(pushSequence, cafe.account, message->id, message->kind, cafe.key));
    if (std::find(cafe.recentMessageIds.begin(), cafe.recentMessageIds.end(), message->id) !=
        cafe.recentMessageIds.end()) {
      ++odd_.repeatedPushes;
      return;
    }
    cafe.recentMessageIds.push_back(message->id);
    if (cafe.recentMessageIds.size() > kRecentIds) cafe.recentMessageIds.pop_front();
    // The delivery time runs from the cafe's oldest queued message, taking messages to arrive in
    // the order they were queued.
    window_.pushMicros.push_back(Micros(now - cafe.messagesQueuedAt.front()));
    cafe.messagesQueuedAt.pop_front();
    ++window_.pushesAcked;
    --pushesOnTheWay_;
    // The function returns right after erasing, so the loop never uses the erased iterator.
    if (cafe.messagesQueuedAt.empty()) waiting.erase(it);
    return;
  }
  // No waiting cafe's key deciphered it, for example a repeat that came after the cafe's last
  // message was received.
  ++odd_.unmatchedPushes;
}

// window_ is not cleared here. Resetting lastPushTick_ keeps time from before the window from
// turning into credit.
void CafeFleet::BeginWindow(bool withPushes) {
  measuring_ = true;
  windowStart_ = Clock::now();
  pushing_ = withPushes && options_.pushRate > 0;
  lastPushTick_ = Clock::now();
  pushCredit_ = 0;
}

// Requests already marked inWindow still count when their answers come in after this.
void CafeFleet::EndWindow() {
  measuring_ = false;
  pushing_ = false;
}

void CafeFleet::CountUnanswered() {
  for (Cafe& cafe : cafes_) {
    // Clearing inWindow keeps any later answer from being counted as well.
    if (cafe.signedIn && cafe.waiting && cafe.inWindow) ++window_.keepAlivesLost;
    cafe.inWindow = false;
  }
}

}  // namespace yarro::bench
