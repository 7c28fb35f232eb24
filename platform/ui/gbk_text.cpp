// SPDX-License-Identifier: MIT
#include "platform/ui/gbk_text.h"

#include "platform/text_codec.h"

namespace yarro {

// Both directions pass through UTF-8, the encoding that QString::toStdString and fromStdString
// use.
std::string ToGbk(const QString& text) { return Utf8ToGbk(text.toStdString()); }

QString FromGbk(std::string_view gbk) { return QString::fromStdString(GbkToUtf8(gbk)); }

// The length comes from a full conversion, so it costs as much as ToGbk.
std::size_t GbkLength(const QString& text) { return ToGbk(text).size(); }

}  // namespace yarro
