// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace yarro {

// Hidden: the program gets no terminal (standard streams on /dev/null); the
// desktop has no start-hidden hint a program must obey, so that is all it
// can mean here.
enum class ShowMode { kNormal, kHidden };

// Starts `program` without arguments in `working_directory` (the caller's own
// when empty) and does not wait for it: it runs on after the caller exits, and
// is reaped in the background while the caller lives. False when it could not
// be started.
bool StartProgram(const std::string& program, ShowMode mode,
                  const std::string& working_directory = {});

}  // namespace yarro
