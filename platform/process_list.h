// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <vector>

#include <sys/types.h>

namespace yarro {

// The ids of the processes /proc shows, in /proc order.
std::vector<pid_t> RunningProcessIds();

// Whether process `pid` runs `program` on behalf of this user: its real and
// effective user ids are ours and its /proc/PID/exe link names `program`
// exactly (a file replaced since the start, shown as "... (deleted)",
// counts). `program` is compared as given, so pass a canonical path. The
// name a process gives itself (argv[0], prctl) is never looked at: any
// program may call itself YarroNetBar, but only the client's own file lies
// at the client directory's path.
bool RunsProgramForThisUser(pid_t pid, const std::filesystem::path& program);

}  // namespace yarro
