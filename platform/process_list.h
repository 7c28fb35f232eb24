// SPDX-License-Identifier: MIT
#pragma once

#include <string_view>

#include <sys/types.h>

namespace yarro {

// The first process (in /proc order) whose executable's file name equals
// `executable_name`, compared case-insensitively over the whole name; 0 when
// none runs. A whole-name test, because without an extension a prefix test for
// "YarroNetBar" would also find "YarroNetbarUpdate", the caller itself.
pid_t FindProcessByName(std::string_view executable_name);

// Ends the process at once (SIGKILL) without waiting for it to go.
bool TerminateProcess(pid_t pid);

}  // namespace yarro
