// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <cstddef>
#include <string>
#include <string_view>

namespace yarro {

// Text crosses the window boundary here and nowhere else: what the windows
// show is Unicode, what the protocol, the settings store and the history file
// hold is GBK bytes.
std::string ToGbk(const QString& text);
QString FromGbk(std::string_view gbk);
// The text's length in GBK bytes: a password's length as the protocol counts
// it (8 Chinese characters are 16 bytes).
std::size_t GbkLength(const QString& text);

}  // namespace yarro
