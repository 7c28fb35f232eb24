// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "client/state/client_state.h"
#include "platform/ui/exit_hook.h"

namespace yarro::test {

// Observes the client's ends instead of dying: records each exit code, and,
// as the real end of the process would, closes the notification sink of the
// live ClientState so that no window is notified afterwards. The previous
// hook is back when the object goes.
class ExitRecorder {
 public:
  ExitRecorder() {
    previous_ = SetExitHook([this](int code) {
      codes_.push_back(code);
      if (ClientState* state = ClientState::Instance()) state->Sink().Close();
    });
  }
  ~ExitRecorder() { SetExitHook(std::move(previous_)); }
  ExitRecorder(const ExitRecorder&) = delete;
  ExitRecorder& operator=(const ExitRecorder&) = delete;

  bool exited() const { return !codes_.empty(); }
  const std::vector<int>& codes() const { return codes_; }

 private:
  ExitHook previous_;
  std::vector<int> codes_;
};

}  // namespace yarro::test
