// SPDX-License-Identifier: MIT
#pragma once

// A program of the start-up benchmark run as a child process: its standard
// input fed from a string, its standard error kept in a file, and the marks
// it prints on its standard output (bench/start_marks.h) read as they come.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/boot_clock.h"
#include "bench/process_tree.h"

extern char** environ;

namespace yarro::bench {

struct Mark {
  double ms = 0;            // since the program's start, from the boot clock
  std::string event = {};   // "painted" or "loaded"
  std::string detail = {};  // the window's name, or "OK URL"
};

class MarkedProgram {
 public:
  // `environment` entries (NAME=value) replace or join the benchmark's own.
  MarkedProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                const std::string& input, const std::string& errorLog) {
    int out[2], in[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    if (::pipe2(in, O_CLOEXEC) != 0) {
      ::close(out[0]);
      ::close(out[1]);
      return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> env = Merged(environment);
    std::vector<std::string> args = argv;
    std::vector<char*> argp, envp;
    for (auto& arg : args) argp.push_back(arg.data());
    argp.push_back(nullptr);
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    startedAt_ = BootClockMs();
    if (posix_spawn(&pid_, argp[0], &actions, nullptr, argp.data(), envp.data()) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    std::signal(SIGPIPE, SIG_IGN);
    // A line of 33 bytes at most: far below the pipe's capacity, so this
    // write never waits for the program.
    if (pid_ > 0 && !input.empty()) (void)!::write(in[1], input.data(), input.size());
    ::close(in[1]);
    out_ = out[0];
  }
  ~MarkedProgram() { Stop(); }
  MarkedProgram(const MarkedProgram&) = delete;
  MarkedProgram& operator=(const MarkedProgram&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  const std::vector<Mark>& marks() const { return marks_; }

  // Reads marks until `done` holds for those read so far (true), or until
  // `limit` has passed or the program closed its output (false).
  bool WaitFor(const std::function<bool(const std::vector<Mark>&)>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done(marks_)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (out_ < 0 || left.count() <= 0) return false;
      pollfd wait{out_, POLLIN, 0};
      if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(out_, buffer, sizeof buffer);
      if (got <= 0) {
        ::close(out_);
        out_ = -1;
        return done(marks_);
      }
      pending_.append(buffer, static_cast<std::size_t>(got));
      TakeLines();
    }
    return true;
  }

  // Ends the program and every process it started.
  void Stop() {
    if (pid_ > 0) EndProcessTree(pid_);
    pid_ = 0;
    if (out_ >= 0) ::close(out_);
    out_ = -1;
  }

 private:
  static std::vector<std::string> Merged(const std::vector<std::string>& environment) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string text(*entry);
      const std::string name = text.substr(0, text.find('=') + 1);
      bool replaced = false;
      for (const std::string& own : environment) replaced = replaced || own.rfind(name, 0) == 0;
      if (!replaced) merged.push_back(text);
    }
    merged.insert(merged.end(), environment.begin(), environment.end());
    return merged;
  }

  void TakeLines() {
    for (std::size_t end; (end = pending_.find('\n')) != std::string::npos; pending_.erase(0, end + 1)) {
      std::istringstream line(pending_.substr(0, end));
      std::string word;
      Mark mark;
      double sinceStart = 0, at = 0;
      if (!(line >> word) || word != "mark" || !(line >> sinceStart >> at >> mark.event)) continue;
      mark.ms = at - startedAt_;
      std::getline(line >> std::ws, mark.detail);
      marks_.push_back(mark);
    }
  }

  pid_t pid_ = 0;
  double startedAt_ = 0;  // on the boot clock, just before the program was started
  int out_ = -1;
  std::string pending_;
  std::vector<Mark> marks_;
};

}  // namespace yarro::bench
