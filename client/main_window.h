// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

namespace yarro {

class ClientState;

// The client's one top-level window (template 102, caption "Yarro网吧网关").
// See main_window.cpp.
class MainWindow : public QWidget {
  Q_OBJECT
 public:
  explicit MainWindow(ClientState& state, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Runs the window as the process's modal dialog: created hidden, the
  // sign-in dialog runs over it at once; returns the window's result when it
  // ends (IDCANCEL when the sign-in was abandoned).
  int Run();

  // WM_ACTIVATE_INSTANCE from a second start: brings the lock dialog (when
  // locked) or this window to the front; returns `wParam`.
  unsigned ActivateInstance(unsigned wParam);
};

}  // namespace yarro
