// SPDX-License-Identifier: MIT
#include "client/message_log.h"

#include "platform/builtin_settings.h"

namespace yarro {

// Placeholder bodies until the history file is written: the log never opens.

SystemTime LocalTimeNow() { return {}; }

MessageLog::~MessageLog() { Close(); }

std::string MessageLog::DefaultPath() { return YarroHome() + "/message.log"; }

bool MessageLog::Open(const std::string&, std::string_view) { return false; }
bool MessageLog::IsOpen() const { return false; }
void MessageLog::Close() {}
bool MessageLog::Append(const SystemTime&, std::string_view, std::string_view, std::string_view) { return false; }
std::uint32_t MessageLog::Count() const { return 0; }
std::optional<MessageRecord> MessageLog::Read(std::uint32_t) { return std::nullopt; }
bool MessageLog::LoadImage() { return false; }
void MessageLog::FreeImage() {}

}  // namespace yarro
