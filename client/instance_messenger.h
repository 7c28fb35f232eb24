// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace yarro {

// A second start wakes the running client with WM_ACTIVATE_INSTANCE (0x506,
// wParam 0x506) and reads back the handler's result. Between two processes
// this travels over a local socket beside the single-instance lock file, in
// the user's own runtime directory (so two users of one machine never
// meet). The wire format is one 4-byte big-endian word each way: the request
// carries wParam, the answer the handler's result.

// How long a second start waits for the running client's answer: the
// running client answers from its window thread, which may be busy for a
// moment (a page loading, a dialog opening); after this the second start
// reports that a client is running.
inline constexpr int kActivateAnswerWaitMs = 5000;
// How long the running client keeps a connection that has not sent its
// request yet.
inline constexpr int kActivateRequestWaitMs = 2000;

// The socket path beside the lock `lockName` ("YarroNetBar_Mutex" ->
// RUNTIME/YarroNetBar_Mutex.socket); empty when there is no safe runtime
// directory.
std::string InstanceSocketPath(const std::string& lockName);

// The first instance's side: answers each request WM_ACTIVATE_INSTANCE with
// the handler's result. Lives on the window thread; the handler runs there.
class InstanceListener : public QObject {
  Q_OBJECT
 public:
  using Handler = std::function<unsigned(unsigned wParam)>;

  explicit InstanceListener(Handler handler, QObject* parent = nullptr);
  ~InstanceListener() override;

  // Listens at `path`. `ownsPath` (the caller holds the single-instance
  // lock) first removes a socket file that a killed client left behind, so
  // the next start can reach this one; without the lock nothing is removed,
  // since the file may be another client's. False when it cannot listen.
  bool Listen(const std::string& path, bool ownsPath);

 private:
  void OnNewConnection();
  void OnReadable(QLocalSocket* socket);

  Handler handler_;
  QLocalServer* server_ = nullptr;
};

// The second instance's side: sends WM_ACTIVATE_INSTANCE with wParam to the
// listener at `path` and returns its answer; nullopt when nobody listens
// there or no whole answer arrives within `waitMs`. Blocking; needs no
// event loop.
std::optional<std::uint32_t> SendActivateInstance(const std::string& path, std::uint32_t wParam,
                                                  int waitMs = kActivateAnswerWaitMs);

}  // namespace yarro
