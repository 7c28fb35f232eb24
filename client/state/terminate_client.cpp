// SPDX-License-Identifier: MIT
#include "client/state/terminate_client.h"

#include <QThread>

#include "client/state/client_state.h"
#include "platform/ui/exit_hook.h"

namespace yarro {

// Gets the state once; without a live ClientState it only waits and ends the process. The history
// file is closed before the channel is released, and the tray icon is removed after the wait.
void TerminateClient() {
  ClientState* state = ClientState::Instance();
  if (state != nullptr) {
    state->Log().Close();
    state->Session().Channel().ReleaseChannel();
  }
  QThread::msleep(kTerminateWaitMs);
  if (state != nullptr && state->MainTrayIcon() != nullptr) state->MainTrayIcon()->Delete();
  EndProcess(0);
}

}  // namespace yarro
