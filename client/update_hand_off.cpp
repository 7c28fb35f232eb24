// SPDX-License-Identifier: MIT
#include "client/update_hand_off.h"

#include <QString>
#include <filesystem>

#include "client/main_window.h"
#include "client/state/client_state.h"
#include "platform/process_start.h"
#include "platform/ui/exit_hook.h"
#include "platform/ui/message_box.h"
#include "resources/client/client_strings.h"

namespace yarro {
namespace {

// The box's text as the client has always shown it: three blanks between
// the words, one after them.
constexpr const char* kStartFailedText = "Error   on   CreateProcess() ";

bool AskToUpdate(MainWindow& window, int questionId) {
  return ShowMessageBox(&window, questionId, IDS_UPDATE_CAPTION, MessageBoxButtons::OkCancel,
                        MessageBoxIcon::Question) == IDOK;
}

// After OK: the updater ends this process once it has the new files. The
// box enabled the window again; until then it stays hidden and disabled,
// with no tray icon (the keep-alive timer is the caller's to stop). When
// the updater could not be started the client stays so too, with its lock
// already let go, until it is ended from outside.
void HandOverToUpdater(ClientState& state, MainWindow& window, const std::string& updateArgument,
                       const std::string& clientDirectory) {
  ReleaseForUpdate(state);
  StartUpdater(&window, updateArgument, clientDirectory);
  window.Tray().Remove();
  window.setEnabled(false);
  window.hide();
}

}  // namespace

void ReleaseForUpdate(ClientState& state) {
  state.SingleInstance().Release();
  state.Log().Close();
  state.Session().Channel().ReleaseChannel();
}

bool StartUpdater(QWidget* owner, const std::string& updateArgument, const std::string& clientDirectory) {
  // The reply's text was copied into a NUL-terminated string: whatever
  // follows a NUL byte never reached the updater, and no argument can hold
  // one anyway.
  const std::string argument = "-" + updateArgument.substr(0, updateArgument.find('\0'));
  ProgramStart start;
  start.arguments = {argument};
  start.discardOutput = true;
  // No directory means no updater: never look for it in the current one.
  const bool started = !clientDirectory.empty() &&
                       StartProgram((std::filesystem::path(clientDirectory) / kUpdaterProgram).string(), start);
  if (!started) ShowMessageBox(owner, QString::fromLatin1(kStartFailedText));
  return started;
}

void OfferOptionalUpdate(ClientState& state, MainWindow& window, const std::string& updateArgument,
                         const std::string& clientDirectory) {
  if (AskToUpdate(window, IDS_UPDATE_OPTIONAL)) {
    HandOverToUpdater(state, window, updateArgument, clientDirectory);
    return;
  }
  window.EnterSignedIn();  // on with the current version
}

void ForceUpdate(ClientState& state, MainWindow& window, const std::string& updateArgument,
                 const std::string& clientDirectory) {
  if (AskToUpdate(window, IDS_UPDATE_MANDATORY)) {
    HandOverToUpdater(state, window, updateArgument, clientDirectory);
    return;
  }
  // This version no longer works: the client ends without a word.
  state.SingleInstance().Release();
  window.Tray().Remove();
  state.Log().Close();
  state.Session().Channel().ReleaseChannel();
  EndProcess(0);
}

}  // namespace yarro
