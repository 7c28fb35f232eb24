// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>

#include "platform/client_directory.h"

namespace yarro {

// "重新连接": the client does not repair its session but starts a fresh copy
// of itself that signs in again by itself, and ends its own process with
// code 0 (through EndProcess; with a test's exit hook it returns, as if the
// process had gone). No sign-out is sent: the new copy's sign-in replaces
// the session on the server.
//
// The new copy is `program -relogin ACCOUNT -` with the session's current
// PasswordHash (after a password change, the new password's) as 32
// lower-case hexadecimal digits and a line end on its standard input.
// Before it starts, the main window is hidden, the single-instance lock
// released and the main window's tray icon deleted; after it, the history
// file is closed and the packet channel released. Whether it started is
// not checked: the own process ends either way.
void RestartForSignIn(const std::string& program = OwnExecutablePath());

// PasswordHash as the new copy reads it: two lower-case digits per byte
// ("%02x", leading zeros kept), first byte first.
std::string HashDigits(const unsigned char* hash, std::size_t size);

}  // namespace yarro
