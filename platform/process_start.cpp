// SPDX-License-Identifier: MIT
#include "platform/process_start.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace yarro {
namespace {

// The descriptors of a standard-input pipe, closed when the start is over.
struct InputPipe {
  int readEnd = -1;
  int writeEnd = -1;
  ~InputPipe() {
    if (readEnd >= 0) ::close(readEnd);
    if (writeEnd >= 0) ::close(writeEnd);
  }
};

// Puts all of `bytes` into a fresh pipe before the program exists, so that
// the start never waits on the program to read (the restart ends its own
// process right after) and no write can meet a closed reader. The write end
// does not block: input beyond the pipe's room is refused, not half sent.
bool FillInputPipe(InputPipe& pipe, const std::string& bytes) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return false;
  pipe.readEnd = ends[0];
  pipe.writeEnd = ends[1];
  if (::fcntl(pipe.writeEnd, F_SETFL, O_NONBLOCK) != 0) return false;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = ::write(pipe.writeEnd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<std::size_t>(n);
  }
  ::close(pipe.writeEnd);  // the program's input ends after the bytes
  pipe.writeEnd = -1;
  return true;
}

}  // namespace

bool StartProgram(const std::string& program, const ProgramStart& start) {
  InputPipe input;
  if (start.input && !FillInputPipe(input, *start.input)) return false;

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  // Its own session, so that closing the caller's terminal or process group
  // does not end it.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  if (!start.workingDirectory.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, start.workingDirectory.c_str());
  }
  const bool hidden = start.mode == ShowMode::kHidden;
  if (input.readEnd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, input.readEnd, 0);
  } else if (hidden) {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  if (hidden || start.discardOutput) {
    for (int fd = 1; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_WRONLY, 0);
  }
  // Nothing else of the caller's goes along, whether or not it was opened
  // close-on-exec: a started program that kept the caller's socket or lock
  // would keep them alive after the caller has let them go.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);

  std::vector<char*> argv;
  argv.reserve(start.arguments.size() + 2);
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : start.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return false;
  std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  return true;
}

bool StartProgram(const std::string& program, ShowMode mode,
                  const std::string& workingDirectory) {
  ProgramStart start;
  start.mode = mode;
  start.workingDirectory = workingDirectory;
  return StartProgram(program, start);
}

}  // namespace yarro
