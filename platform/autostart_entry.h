// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

namespace yarro {

// The client's autostart value is the desktop's autostart entry
// $XDG_CONFIG_HOME/autostart/YarroNetbar.desktop (~/.config/autostart when
// XDG_CONFIG_HOME is unset): present = the client starts with the desktop.
std::string AutostartEntryPath();

// Writes a valid desktop entry (Type, Name, Exec) that starts `program`,
// replacing any entry there: written beside it and renamed over it, so a
// reader never sees half an entry. False when it could not be written.
bool WriteAutostartEntry(const std::string& program);

bool AutostartEntryExists();

enum class RemoveResult { kRemoved, kNotThere, kFailed };
// Deletes the entry; kFailed when an existing entry could not be deleted.
RemoveResult RemoveAutostartEntry();

// `program` as the one argument of an Exec line: quoted, with the quote,
// backquote, dollar and backslash escaped and "%" doubled as the desktop
// entry rules ask, then escaped once more as a string value (a backslash
// written twice), so that a path with blanks or any of those characters
// starts the right file.
std::string DesktopExecArgument(const std::string& program);

// The program an entry's Exec line starts (the inverse of the above for one
// quoted argument); nullopt when the entry or its Exec line is missing or
// not of that form.
std::optional<std::string> ReadAutostartProgram();

}  // namespace yarro
