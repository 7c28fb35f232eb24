// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "client/state/client_state.h"

namespace yarro {

// The hash argument that means "read the 32 digits from standard input":
// the restart hands PasswordHash over on a pipe, never on the command line.
inline constexpr char kHashFromInput[] = "-";

// The longest line taken from standard input (the 32 digits with room for
// blanks, "0x" and a line end), and how long the client waits for it, so a
// parent that never writes or closes the pipe cannot hold the start-up.
inline constexpr std::size_t kHashLineLimitBytes = 128;
inline constexpr int kHashLineWaitMs = 5000;

// Reads the client's one option, "-relogin ACCOUNT HASH", from `arguments`
// (the whole command line in UTF-8, the program at index 0; everything else
// is ignored). The option word matches in any letter case and only when two
// more arguments follow it; the walk goes on after a match, so the last
// well-formed triple wins.
//
// A triple whose account is not 6 to 16 of A-Z a-z 0-9 _, or whose hash is
// not exactly 32 hexadecimal digits once blanks, tabs, "0x" and "0X" are
// removed, is skipped whole: the request always holds one whole triple's
// account and hash (or nothing), never a mix of two, never a part.
//
// `readHashLine` supplies the hash text when the hash argument is "-"; it is
// called at most once (standard input holds one line), and its answer
// serves every such triple. nullopt = nothing could be read.
ReloginRequest ParseCommandLine(const std::vector<std::string>& arguments,
                                const std::function<std::optional<std::string>()>& readHashLine);

// One line from `fd`, without its line end ("\n" or "\r\n"), read byte by
// byte so nothing past the line is consumed. nullopt when nothing arrives
// within `waitMs`, when the line is empty, or when `limit` bytes come without
// a line end (a longer text is not a hash; no part of it is taken). A last
// line without a line end counts when the writer closes the pipe.
std::optional<std::string> ReadBoundedLine(int fd, std::size_t limit = kHashLineLimitBytes,
                                           int waitMs = kHashLineWaitMs);

}  // namespace yarro
