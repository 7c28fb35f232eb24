// SPDX-License-Identifier: MIT
#include "tools/probe/probe.h"

#include <algorithm>
#include <chrono>

#include "platform/text_codec.h"
#include "protocol/commands.h"
#include "tools/probe/sign_in_messages.h"

namespace yarro::probe {
namespace {

// Every request ends within 5 s by the dispatcher's own expiry; this only
// guards against a dispatcher that died without a word.
constexpr auto kOutcomeWait = std::chrono::seconds(30);

}  // namespace

void Probe::Print(const std::string& line) {
  // This mutex is separate from mutex_ because KeepAlive prints while holding mutex_. Flushing
  // puts each line out at once.
  std::lock_guard<std::mutex> hold(printMutex_);
  std::fputs(line.c_str(), out_);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void Probe::Notify(WindowHandle window, NotifyCode code, const PendingRequest& record) {
  // Pushes come addressed to the message and main windows. Only their replies are handled, and
  // they never enter outcomes_.
  if (window == kMessageWindow) {
    if (code == NOTIFY_REPLY) OnSystemMessage(record);
    return;
  }
  if (window == kMainWindow) {
    if (code == NOTIFY_REPLY) OnForcedSignOut(record);
    return;
  }
  // Every other window is the request window: its outcome, reply or not, is stored by sequence for
  // the main thread blocked in Await.
  Outcome outcome;
  outcome.code = code;
  if (code == NOTIFY_REPLY) ReadReply(record, outcome);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    outcomes_[record.sequence] = outcome;
  }
  // Notified after the lock is released, so the woken thread can take it at once.
  changed_.notify_all();
}

// Runs inside the notification: the reply is in the channel only until the
// handler returns.
void Probe::ReadReply(const PendingRequest& record, Outcome& outcome) {
  PacketChannel& channel = *record.channel;
  // The received datagram must be deciphered before the plain body is read.
  channel.DecryptReceived();
  const std::uint8_t* body = channel.PlainBody();
  const std::size_t length = channel.PlainLength();
  switch (record.type) {
    case CMD_SIGN_IN:
      outcome.signIn = ReadSignInReply(body, length);
      // After a successful sign-in the channel switches to the session key from the reply, which
      // the server expects the following requests under.
      if (outcome.signIn.SignedIn()) channel.SetKey(outcome.signIn.sessionKey);
      break;
    case CMD_VERSION_CHECK:
      outcome.version = ReadVersionNotice(body, length);
      break;
    case CMD_KEEP_ALIVE:
      keepAliveSeconds_ = ReadKeepAlivePeriod(body, length, keepAliveSeconds_);
      break;
    case CMD_CHANGE_PASSWORD:
      outcome.password = ReadPasswordChangeReply(body, length);
      break;
    default:  // the sign-out's reply is not read
      break;
  }
}

void Probe::OnSystemMessage(const PendingRequest& record) {
  PacketChannel& channel = *record.channel;
  channel.DecryptReceived();
  const auto message = ReadSystemMessage(channel.PlainBody(), channel.PlainLength());
  // Only kind 1 is shown and acknowledged, as the client's message page does.
  if (!message || message->kind != kHandledMessageKind) return;
  Print("message id=" + std::to_string(message->id) + " kind=" + std::to_string(message->kind) +
        " title=" + GbkToUtf8(message->title) + " content=" + GbkToUtf8(message->content) +
        " link=" + GbkToUtf8(message->link));
  // The acknowledgement carries the push's sequence, narrowed to 16 bits, with the message's id
  // and kind.
  session_.AckSystemMessage(static_cast<std::uint16_t>(record.sequence), message->id, message->kind);
}

void Probe::OnForcedSignOut(const PendingRequest& record) {
  PacketChannel& channel = *record.channel;
  channel.DecryptReceived();
  if (!IsForcedSignOut(channel.PlainBody(), channel.PlainLength())) return;
  Print("forced-signout");
  // The push is answered on the main window before the flag is set, so Await and the listening
  // wait in Run both stop.
  session_.SendCommand(kMainWindow, CMD_FORCED_SIGN_OUT);
  {
    std::lock_guard<std::mutex> hold(mutex_);
    forcedOut_ = true;
  }
  changed_.notify_all();
}

std::optional<Probe::Outcome> Probe::Await(std::uint32_t sequence) {
  // A default Outcome has NOTIFY_CLOSED, so Failed prints "closed" and returns kExitUnreachable.
  if (sequence == 0) return Outcome{};  // never went out: a connection failure
  std::unique_lock<std::mutex> hold(mutex_);
  // Wakes when this request's outcome arrives, when a forced sign-out is flagged, or after 30 s.
  changed_.wait_for(hold, kOutcomeWait, [&] { return forcedOut_ || outcomes_.count(sequence) != 0; });
  const auto found = outcomes_.find(sequence);
  // An outcome that arrived is returned even after a forced sign-out; nullopt comes back only when
  // none came.
  if (found == outcomes_.end()) {
    if (forcedOut_) return std::nullopt;
    Outcome timedOut;
    timedOut.code = NOTIFY_TIMEOUT;
    return timedOut;
  }
  Outcome outcome = found->second;
  // Erased once collected, so outcomes_ holds only replies not yet awaited.
  outcomes_.erase(found);
  return outcome;
}

int Probe::Failed(const std::optional<Outcome>& outcome, const char* name) {
  if (!outcome) return kExitRefused;  // forced out meanwhile; already printed
  // Zero for a reply lets callers write if (const int failed = Failed(...)) return failed; and
  // fall through otherwise.
  if (outcome->code == NOTIFY_REPLY) return kExitOk;
  Print(std::string(outcome->code == NOTIFY_TIMEOUT ? "timeout " : "closed ") + name);
  return kExitUnreachable;
}

int Probe::SignIn(const ProbeOptions& options, const std::string& password) {
  // The password goes as raw GBK bytes with an explicit length; a sign-in that never went out
  // yields sequence 0.
  const auto outcome = Await(session_.StartSignIn(kRequestWindow, options.account, password.data(),
                                                  static_cast<std::uint32_t>(password.size()), nullptr));
  if (const int failed = Failed(outcome, "signin")) return failed;
  const SignInReply& reply = outcome->signIn;
  // Only a deciphered result code reaches the generic line below; the other two outcomes print
  // their own text.
  switch (reply.outcome) {
    case SignInReply::Outcome::kNotDeciphered:
      Print("signin result=undeciphered (no message)");
      return kExitRefused;
    case SignInReply::Outcome::kUnknownError:
      Print(std::string("signin result=unknown ") + kUnknownErrorMessage);
      return kExitRefused;
    case SignInReply::Outcome::kResult:
      break;
  }
  Print("signin result=" + std::to_string(reply.result) + " " + SignInMessage(reply.result));
  // Non-zero results are printed too, but they exit as refused.
  return reply.SignedIn() ? kExitOk : kExitRefused;
}

int Probe::CheckVersion() {
  const auto outcome = Await(session_.SendCommand(kRequestWindow, CMD_VERSION_CHECK));
  if (const int failed = Failed(outcome, "version")) return failed;
  if (!outcome->version) {
    Print("version unreadable");
    return kExitRefused;
  }
  const VersionNotice& notice = *outcome->version;
  Print(std::string("version update=") + (notice.updateAvailable ? "1" : "0") +
        " mandatory=" + (notice.mandatory ? "1" : "0") + " argument=" + GbkToUtf8(notice.argument));
  return kExitOk;
}

int Probe::KeepAlive() {
  const auto outcome = Await(session_.SendCommand(kRequestWindow, CMD_KEEP_ALIVE));
  if (const int failed = Failed(outcome, "keepalive")) return failed;
  // keepAliveSeconds_ is read under mutex_; Print takes only printMutex_, so no lock is taken
  // twice.
  std::lock_guard<std::mutex> hold(mutex_);
  Print("keepalive period=" + std::to_string(keepAliveSeconds_));
  return kExitOk;
}

int Probe::ChangePassword(const std::string& newPassword) {
  const auto outcome = Await(session_.ChangePassword(kRequestWindow, newPassword));
  if (const int failed = Failed(outcome, "password")) return failed;
  if (!outcome->password) {
    Print(std::string("password result=unknown ") + kUnknownErrorMessage);
    return kExitRefused;
  }
  const PasswordChangeReply& reply = *outcome->password;
  // The session takes the new password only once the server reports the change.
  if (reply.Changed()) {
    session_.AcceptNewPassword(newPassword);
    Print(std::string("password result=0 ") + kPasswordChangedMessage);
    return kExitOk;
  }
  Print("password result=" + std::to_string(reply.result) + " " +
        (reply.message.empty() ? std::string(kPasswordRefusedMessage) : GbkToUtf8(reply.message)));
  return kExitRefused;
}

int Probe::SignOut() {
  const auto outcome = Await(session_.SendCommand(kRequestWindow, CMD_SIGN_OUT));
  if (const int failed = Failed(outcome, "signout")) return failed;
  Print("signout");
  return kExitOk;
}

int Probe::Run(const ProbeOptions& options, const std::string& password, const std::string& newPassword) {
  // A failed sign-in ends the run with its status, and nothing else is sent.
  if (const int status = SignIn(options, password)) return status;
  int status = CheckVersion();
  // As in the client, pushes are taken once the version check is answered;
  // one that comes earlier is not delivered, and the server repeats it.
  session_.RegisterPushWindow(CMD_SYSTEM_MESSAGE, kMessageWindow);
  session_.RegisterPushWindow(CMD_FORCED_SIGN_OUT, kMainWindow);
  // Statuses merge by max, so the worst wins: 0 ok, 1 refused, 2 unreachable. After an unreachable
  // keep-alive, no more are sent.
  for (int i = 0; i < options.keepAlives && status != kExitUnreachable; ++i) status = std::max(status, KeepAlive());

  if (options.listenSeconds > 0 && status != kExitUnreachable) {
    std::unique_lock<std::mutex> hold(mutex_);
    // Listens for pushes for the requested seconds, ending early on a forced sign-out.
    changed_.wait_for(hold, std::chrono::seconds(options.listenSeconds), [&] { return forcedOut_; });
  }
  bool forcedOut = false;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    forcedOut = forcedOut_;
  }
  const bool moreAsked = options.newPassword.has_value() || options.signOut;
  // After a forced sign-out nothing more is sent. If a password change or sign-out was asked for,
  // that counts as refused; for example, status 0 with signOut gives 1.
  if (forcedOut) return std::max(status, moreAsked ? kExitRefused : kExitOk);

  if (options.newPassword && status != kExitUnreachable) status = std::max(status, ChangePassword(newPassword));
  // Sign-out comes last, after any password change.
  if (options.signOut && status != kExitUnreachable) status = std::max(status, SignOut());
  return status;
}

}  // namespace yarro::probe
