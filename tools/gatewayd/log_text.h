// SPDX-License-Identifier: MIT
#pragma once

#include <string>

namespace yarro::gatewayd {

// `text` fit for one line of the server's log: every byte below 0x20, 0x7F,
// the backslash and every byte above 0x7F written as \xNN (two lowercase hex
// digits), the rest as it is. Names and texts from datagrams are GBK or
// anything at all: written raw they would be invalid UTF-8 in the log, a
// newline would forge a line, and 0x1B or 0x9B would drive the operator's
// terminal; escaped, the line is plain ASCII and the bytes can be read back.
std::string EscapeLogText(const std::string& text);

// Writes "gatewayd: " and `line`, escaped, as one line of the server's log
// (standard error).
void LogLine(const std::string& line);

}  // namespace yarro::gatewayd
