// SPDX-License-Identifier: MIT
#include "account/restart_hand_off.h"

#include <QWidget>
#include <cstdio>
#include <cstring>

#include "client/state/client_state.h"
#include "platform/process_start.h"
#include "platform/ui/exit_hook.h"
#include "platform/ui/tray_icon.h"
#include "protocol/md5.h"

namespace yarro {
namespace {

constexpr char kReloginWord[] = "-relogin";
// The hash argument that tells the new copy to read the digits from its
// standard input.
constexpr char kHashOnInput[] = "-";

}  // namespace

std::string HashDigits(const unsigned char* hash, std::size_t size) {
  std::string digits;
  digits.reserve(2 * size);
  for (std::size_t i = 0; i < size; ++i) {
    char pair[3] = {};
    std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(hash[i]));
    digits.append(pair, 2);
  }
  return digits;
}

void RestartForSignIn(const std::string& program) {
  ClientState* state = ClientState::Instance();
  if (state == nullptr) {  // no session to hand over: only the end is left
    EndProcess(0);
    return;
  }
  if (QWidget* window = state->MainWindow()) window->hide();

  GatewaySession& session = state->Session();
  const std::string digits = HashDigits(session.PasswordHash(), kMd5DigestSize);

  // The new copy must not take itself for a second instance.
  state->SingleInstance().Release();
  if (TrayIcon* tray = state->MainTrayIcon()) tray->Delete();

  // PasswordHash signs in by itself, so it never goes on the command line,
  // where every local user can read it (/proc/PID/cmdline): the new copy
  // reads the 32 digits from its standard input when the hash argument is
  // "-" (the form with the digits as the argument is still accepted at
  // start-up). The account is letters, digits and underscore, at most 16.
  ProgramStart start;
  const std::string account(session.Account(), ::strnlen(session.Account(), GatewaySession::kAccountSize));
  start.arguments = {kReloginWord, account, kHashOnInput};
  start.input = digits + "\n";
  start.mode = ShowMode::kNormal;  // the new copy's windows must show
  start.discardOutput = true;
  // Not checked: when it cannot start, this process still ends and the
  // operator starts the client again.
  (void)StartProgram(program, start);

  state->Log().Close();
  session.Channel().ReleaseChannel();
  EndProcess(0);
}

}  // namespace yarro
