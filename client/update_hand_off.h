// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/client_directory.h"

class QWidget;

namespace yarro {

class ClientState;
class MainWindow;

// The updater, installed beside the client in the client directory.
inline constexpr const char* kUpdaterProgram = "YarroNetbarUpdate";

// The client's side of a version update, after the version check offered
// one: it asks the operator, and on OK lets go of what a client started
// later must have (ReleaseForUpdate) and starts the updater, which stops
// this process, installs the new files and starts the new client. Until the
// updater stops it, the client waits hidden and disabled, with no tray icon
// and no keep-alive.
//
// Both questions are called on the window thread with the main window
// hidden and disabled, and return to the caller. `updateArgument` is the
// reply's text as it came (GBK, at most 255 bytes); the client does not look
// into it. `clientDirectory` is where the updater is looked for: the
// directory of the running client, unless a test says otherwise.

// Optional update (string 145): Cancel goes on with this version
// (EnterSignedIn), nothing released.
void OfferOptionalUpdate(ClientState& state, MainWindow& window, const std::string& updateArgument,
                         const std::string& clientDirectory = ClientDirectory());

// Mandatory update (string 152): Cancel ends the client (exit code 0 through
// the exit hook) after letting go of the lock, the tray icon, the history
// file and the channel. Under a test's exit hook it returns.
void ForceUpdate(ClientState& state, MainWindow& window, const std::string& updateArgument,
                 const std::string& clientDirectory = ClientDirectory());

// In this order: the single-instance lock (so that the client the updater
// starts can run), the history file, the session's packet channel.
void ReleaseForUpdate(ClientState& state);

// Starts `clientDirectory`/YarroNetbarUpdate with one argument, "-" followed
// by the update argument (cut at a NUL byte, as the reply's string was), in
// a session of its own, its standard output and error on /dev/null. When it
// cannot be started, the box "Error   on   CreateProcess() " is shown over
// `owner` and false is returned.
bool StartUpdater(QWidget* owner, const std::string& updateArgument,
                  const std::string& clientDirectory = ClientDirectory());

}  // namespace yarro
