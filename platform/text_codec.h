// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

namespace yarro {

// The system's code page is GBK: bytes on the wire, in message.log, in update
// arguments, in settings values and in zip names without the UTF-8 flag.
// These convert at the boundary to UTF-8 (what the file system and Qt take).
// A byte sequence that does not convert becomes U+FFFD / '?' rather than
// failing, so a damaged text is still shown.
std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

}  // namespace yarro
