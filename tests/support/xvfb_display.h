// SPDX-License-Identifier: MIT
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/program_run.h"

namespace yarro::test {

// A virtual X display of the test's own (Xvfb on a display number it picks
// itself), for running a program as a person would see it and driving it
// with xdotool. Stopped when the object goes.
class XvfbDisplay {
 public:
  XvfbDisplay() {
    int ready[2];
    if (::pipe(ready) != 0) return;
    ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    // -displayfd: Xvfb chooses a free display and writes its number there
    // once it accepts connections.
    process_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/Xvfb", "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp", "-screen", "0",
        "1280x1024x24"});
    ::close(ready[1]);
    std::string number;
    char c = 0;
    pollfd wait{ready[0], POLLIN, 0};
    while (::poll(&wait, 1, 20000) > 0 && ::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(ready[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  // Asked to stop (not killed), so that it removes its socket and lock in
  // /tmp itself.
  ~XvfbDisplay() {
    if (process_ && process_->started() && !process_->HasEnded()) ::kill(process_->pid(), SIGTERM);
    if (process_ && process_->started()) process_->Wait();
  }
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  bool started() const { return !name_.empty(); }
  const std::string& name() const { return name_; }

  // Runs xdotool on this display; its output and exit code.
  ProgramResult Xdotool(const std::vector<std::string>& args) const {
    std::vector<std::string> argv{"/usr/bin/xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, "", {"DISPLAY=" + name_});
  }

  // The ids of the visible windows whose title matches `titleRegex`
  // (xdotool's extended regular expression), one per line.
  std::string VisibleWindows(const std::string& titleRegex) const {
    return Xdotool({"search", "--onlyvisible", "--name", titleRegex}).output;
  }

 private:
  std::unique_ptr<ChildProcess> process_;
  std::string name_;
};

}  // namespace yarro::test
