// SPDX-License-Identifier: MIT
#include "client/client_startup.h"

#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "account/web_engine_setup.h"
#include "client/command_line.h"
#include "client/instance_messenger.h"
#include "client/main_window.h"
#include "client/state/client_state.h"
#include "platform/instance_lock.h"
#include "platform/ui/message_box.h"
#include "platform/ui/pictures.h"
#include "platform/ui/window_messages.h"
#include "resources/client/client_strings.h"

namespace yarro {
namespace {

// The exit code of a second start that found a client running but could not
// wake it (after the "程序已经在运行" box); the silent hand-over ends with 0.
constexpr int kNotHandedOverExitCode = 1;

// The command line as the locale wrote it, in UTF-8, taken before the
// application object removes the options it knows, so the walk sees every
// argument at its own index.
std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc && argv[i] != nullptr; ++i) {
    arguments.push_back(QString::fromLocal8Bit(argv[i]).toStdString());
  }
  return arguments;
}

// Another client holds the lock: wake it. It answers WM_ACTIVATE_INSTANCE
// with its wParam once it has brought itself (or its lock dialog) to the
// front; anything else (nobody listening, no answer in time, another
// answer) is reported to the operator.
int HandOverToRunningClient(const std::string& socketPath) {
  const auto answer = SendActivateInstance(socketPath, WM_ACTIVATE_INSTANCE);
  if (answer && *answer == WM_ACTIVATE_INSTANCE) return 0;
  ShowMessageBox(nullptr, IDS_ALREADY_RUNNING, IDS_ERROR_CAPTION);
  return kNotHandedOverExitCode;
}

int RunFirstInstance(ClientState& state, const std::string& socketPath, bool lockHeld) {
  QPointer<MainWindow> window;
  // Requests are read by the window thread's loop, which first runs inside
  // the main window's Run, so every request finds the window made.
  InstanceListener listener([&window](unsigned wParam) -> unsigned {
    return window ? window->ActivateInstance(wParam) : 0;
  });
  // Without a listener a second start reports the running client instead of
  // waking it: no reason to stop this one.
  listener.Listen(socketPath, lockHeld);
  auto mainWindow = std::make_unique<MainWindow>(state);
  window = mainWindow.get();
  mainWindow->Run();
  mainWindow.reset();  // before the state, which it uses to the end
  return 0;
}

}  // namespace

int RunClient(int argc, char** argv) {
  // Sockets need no library started first here, so the client never ends
  // with "Windows 通信端口初始化失败。" (string 103) at this point.
  const std::vector<std::string> arguments = Utf8Arguments(argc, argv);

  // Hosting the browser panes: the web engine's "app" scheme and shared GL
  // context must be set before the application object exists. The history
  // page's rich text needs no library of its own.
  PrepareWebEngine();
  QApplication app(argc, argv);
  // The main window hides itself to the tray; only its own end (or an exit
  // path) ends the program.
  app.setQuitOnLastWindowClosed(false);
  SetProgramStrings(ClientStrings());
  UseSkinBundleBesideExecutable();

  // Declared after the application object: gone before it.
  ClientState state;
  // The account is plain ASCII once checked, the same bytes in the code
  // page the protocol speaks; nothing here needs converting to GBK.
  state.SetRelogin(ParseCommandLine(arguments, [] { return ReadBoundedLine(STDIN_FILENO); }));

  const std::string lockName = ClientStrings().Text(IDS_INSTANCE_MUTEX).toStdString();
  const InstanceLock::Result lock = state.SingleInstance().Acquire(lockName);
  const std::string socketPath = InstanceSocketPath(lockName);
  if (lock == InstanceLock::Result::kHeld) return HandOverToRunningClient(socketPath);
  // kFailed: no lock could be made at all; the client runs as the first
  // instance rather than not at all.
  return RunFirstInstance(state, socketPath, lock == InstanceLock::Result::kAcquired);
}

}  // namespace yarro
