// SPDX-License-Identifier: MIT
#include "client/state/client_state.h"

namespace yarro {
namespace {

ClientState* g_current = nullptr;

}  // namespace

ClientState::ClientState() : session_(&sink_) { g_current = this; }

ClientState::~ClientState() {
  // First, so that a dispatcher waiting for a handler is let go before the
  // session's destructor waits for the dispatcher.
  sink_.Close();
  if (g_current == this) g_current = nullptr;
}

ClientState* ClientState::Instance() { return g_current; }

}  // namespace yarro
