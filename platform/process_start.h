// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace yarro {

// Hidden: the program gets no terminal (standard streams on /dev/null); the
// desktop has no start-hidden hint a program must obey, so that is all it
// can mean here.
enum class ShowMode { kNormal, kHidden };

// What a program is started with, beside its path.
struct ProgramStart {
  // argv[1], argv[2], ...: each handed over as its bytes, with no shell and
  // no quoting, so blanks and GBK text arrive as they are. An argument ends
  // at its first NUL byte, as every C string does.
  std::vector<std::string> arguments = {};
  ShowMode mode = ShowMode::kNormal;
  // The caller's own when empty.
  std::string workingDirectory = {};
  // Standard output and error on /dev/null (always so when hidden): the
  // program writes nothing to the caller's terminal or log.
  bool discardOutput = false;
  // Bytes the program reads on its standard input, which ends after them
  // (a pipe, filled before the program starts). A credential handed over
  // this way never shows on a command line. Input that the pipe cannot
  // hold at once (64 KiB normally, never less than 4 KiB) is refused.
  std::optional<std::string> input = {};
};

// Starts `program` and does not wait for it: it runs in a session of its own
// (closing the caller's terminal or process group does not end it), on
// after the caller exits, and is reaped in the background while the caller
// lives. It inherits the caller's environment and no descriptor but the
// three standard ones. False when it could not be started (a missing or
// non-executable program, a missing working directory, refused input).
bool StartProgram(const std::string& program, const ProgramStart& start);

// The same without arguments or input.
bool StartProgram(const std::string& program, ShowMode mode,
                  const std::string& workingDirectory = {});

}  // namespace yarro
