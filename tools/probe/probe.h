// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "protocol/gateway_session.h"
#include "protocol/notification.h"
#include "protocol/reply_readers.h"
#include "tools/probe/probe_options.h"

namespace yarro::probe {

// Exit statuses of the probe.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;      // the server refused something
inline constexpr int kExitUnreachable = 2;  // a timeout or a connection failure
inline constexpr int kExitUsage = 64;

// Signs in, checks the version, keeps alive, listens for pushes, changes the
// password and signs out, as the client does, printing one line per event.
// It plays every window itself: replies are read inside the notification,
// as a window's handler reads them, and handed to the waiting main thread.
class Probe final : public NotificationSink {
 public:
  explicit Probe(std::FILE* out) : out_(out) {}
  ~Probe() override = default;

  // `password` and `newPassword` in GBK, as the client sends them.
  int Run(const ProbeOptions& options, const std::string& password, const std::string& newPassword);

  void Notify(WindowHandle window, NotifyCode code, const PendingRequest& record) override;

 private:
  // The windows the probe stands in for.
  static constexpr WindowHandle kRequestWindow = 1;
  static constexpr WindowHandle kMessageWindow = 2;  // receives CMD_SYSTEM_MESSAGE
  static constexpr WindowHandle kMainWindow = 3;     // receives CMD_FORCED_SIGN_OUT

  // A request's outcome, with what its reply said.
  struct Outcome {
    NotifyCode code = NOTIFY_CLOSED;
    SignInReply signIn;
    std::optional<VersionNotice> version;
    std::optional<PasswordChangeReply> password;
  };

  void ReadReply(const PendingRequest& record, Outcome& outcome);
  void OnSystemMessage(const PendingRequest& record);
  void OnForcedSignOut(const PendingRequest& record);
  // The outcome of request `sequence` (0: it never went out). nullopt
  // when a forced sign-out ended the session first.
  std::optional<Outcome> Await(std::uint32_t sequence);
  // Prints "timeout NAME" or "closed NAME" and returns kExitUnreachable,
  // or returns kExitOk for a reply.
  int Failed(const std::optional<Outcome>& outcome, const char* name);
  void Print(const std::string& line);

  int SignIn(const ProbeOptions& options, const std::string& password);
  int CheckVersion();
  int KeepAlive();
  int ChangePassword(const std::string& newPassword);
  int SignOut();

  std::FILE* out_;
  std::mutex printMutex_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::uint32_t, Outcome> outcomes_;
  bool forcedOut_ = false;
  std::uint32_t keepAliveSeconds_ = kFirstKeepAliveSeconds;
  // Last: it stops its dispatcher before the rest goes away.
  GatewaySession session_{this};
};

}  // namespace yarro::probe
