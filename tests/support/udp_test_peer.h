// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/udp_socket.h"

namespace yarro::test {

using Bytes = std::vector<std::uint8_t>;

// A UDP endpoint on 127.0.0.1 that plays the gateway server in tests. It
// records every datagram it receives and answers each with what the test's
// answer function returns; answers can be dropped, repeated or corrupted.
// Close() shuts its port, so that the client's next datagram draws an ICMP
// port-unreachable.
class UdpTestPeer {
 public:
  struct Datagram {
    Bytes bytes;
    SocketAddress from;
  };
  using Answer = std::function<std::vector<Bytes>(const Datagram&)>;

  // Port 0: a free port chosen by the system.
  explicit UdpTestPeer(std::uint16_t port = 0) {
    if (!socket_.Open() || !socket_.Bind(LoopbackAddress(port))) std::abort();
    address_ = *socket_.LocalAddress();
    thread_ = std::thread([this] { Run(); });
  }
  ~UdpTestPeer() { Close(); }
  UdpTestPeer(const UdpTestPeer&) = delete;
  UdpTestPeer& operator=(const UdpTestPeer&) = delete;

  SocketAddress Address() const { return address_; }

  void SetAnswer(Answer answer) {
    std::lock_guard<std::mutex> hold(mutex_);
    answer_ = std::move(answer);
  }
  // The next `count` answers are not sent.
  void DropAnswers(int count) {
    std::lock_guard<std::mutex> hold(mutex_);
    dropCount_ = count;
  }
  // Every answer is sent `times` times.
  void RepeatAnswers(int times) {
    std::lock_guard<std::mutex> hold(mutex_);
    repeat_ = times;
  }
  // Every answer goes out with one bit of its next-to-last byte flipped.
  void CorruptAnswers(bool corrupt) {
    std::lock_guard<std::mutex> hold(mutex_);
    corrupt_ = corrupt;
  }

  void SendTo(const SocketAddress& to, const Bytes& bytes) {
    std::lock_guard<std::mutex> hold(mutex_);
    socket_.SendTo(to, bytes.data(), bytes.size());
  }

  // Every datagram received so far, in arrival order.
  std::vector<Datagram> Datagrams() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return received_;
  }
  std::size_t Count() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return received_.size();
  }
  bool WaitForCount(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> hold(mutex_);
    return arrived_.wait_for(hold, timeout, [&] { return received_.size() >= count; });
  }

  void Close() {
    if (thread_.joinable()) {
      stop_ = true;
      thread_.join();
    }
    std::lock_guard<std::mutex> hold(mutex_);
    socket_.Close();
  }

 private:
  void Run() {
    std::uint8_t buffer[65536];
    while (!stop_) {
      if (socket_.WaitReadable(20) != UdpSocket::WaitResult::kReadable) continue;
      const UdpSocket::Received got = socket_.Receive(buffer, sizeof buffer);
      if (got.status != UdpSocket::ReceiveStatus::kDatagram) continue;
      Datagram datagram{Bytes(buffer, buffer + got.length), got.from};
      std::lock_guard<std::mutex> hold(mutex_);
      received_.push_back(datagram);
      arrived_.notify_all();
      if (!answer_) continue;
      for (Bytes& reply : answer_(datagram)) {
        if (dropCount_ > 0) {
          --dropCount_;
          continue;
        }
        if (corrupt_ && reply.size() >= 2) reply[reply.size() - 2] ^= 0x10;
        for (int i = 0; i < repeat_; ++i) socket_.SendTo(datagram.from, reply.data(), reply.size());
      }
    }
  }

  UdpSocket socket_;
  SocketAddress address_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Datagram> received_;
  Answer answer_;
  int dropCount_ = 0;
  int repeat_ = 1;
  bool corrupt_ = false;
};

}  // namespace yarro::test
