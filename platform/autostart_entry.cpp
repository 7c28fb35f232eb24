// SPDX-License-Identifier: MIT
#include "platform/autostart_entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace yarro {
namespace {

constexpr const char* kEntryName = "YarroNetbar.desktop";
constexpr const char* kExecKey = "Exec=";

// XDG_CONFIG_HOME counts only when absolute; otherwise $HOME/.config is used, or /tmp/.config when
// HOME is unset too.
std::string ConfigHome() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') return config;
  const char* home = std::getenv("HOME");
  return std::string(home != nullptr ? home : "/tmp") + "/.config";
}

// Undoes the string-value escapes (\\ \s \n \t \r) of a desktop entry.
std::string UnescapeValue(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    // A lone backslash at the end has nothing to escape and is kept as it is.
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    switch (value[++i]) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      // Any other escaped character stands for itself, so a doubled backslash becomes one.
      default: out += value[i]; break;
    }
  }
  return out;
}

}  // namespace

std::string AutostartEntryPath() { return ConfigHome() + "/autostart/" + kEntryName; }

// For the program a"b%c the first pass gives "a\"b%%c" with its quotes, and the second pass
// doubles the backslash, giving "a\\"b%%c" as the value.
std::string DesktopExecArgument(const std::string& program) {
  // Quoting rules of an Exec argument.
  std::string quoted = "\"";
  for (const char c : program) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  // Escapes of a string value, applied to the whole line's value.
  std::string value;
  for (const char c : quoted) {
    switch (c) {
      case '\\': value += "\\\\"; break;
      case '\n': value += "\\n"; break;
      case '\t': value += "\\t"; break;
      case '\r': value += "\\r"; break;
      default: value += c; break;
    }
  }
  return value;
}

bool WriteAutostartEntry(const std::string& program) {
  namespace fs = std::filesystem;
  const fs::path path = AutostartEntryPath();
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return false;
  const fs::path temporary = path.string() + ".new";
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << "[Desktop Entry]\n"
        << "Type=Application\n"
        << "Name=YarroNetbar\n"
        << kExecKey << DesktopExecArgument(program) << "\n"
        << "Terminal=false\n";
    out.flush();
    // A file that could not be opened leaves the stream failed too, so this catches open and write
    // errors alike.
    if (!out) {
      fs::remove(temporary, error);
      return false;
    }
  }
  ::chmod(temporary.c_str(), 0644);
  // A rename within one directory replaces the old entry in one step; on failure any old entry
  // stays and the temporary file is removed.
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    fs::remove(temporary, error);
    return false;
  }
  return true;
}

bool AutostartEntryExists() {
  struct stat info {};
  // lstat, so a link there counts as present even when what it points to is gone.
  return ::lstat(AutostartEntryPath().c_str(), &info) == 0;
}

RemoveResult RemoveAutostartEntry() {
  if (::unlink(AutostartEntryPath().c_str()) == 0) return RemoveResult::kRemoved;
  return errno == ENOENT ? RemoveResult::kNotThere : RemoveResult::kFailed;
}

std::optional<std::string> ReadAutostartProgram() {
  std::ifstream in(AutostartEntryPath());
  std::string line;
  while (std::getline(in, line)) {
    // Only the first line starting with Exec= is read; later ones are never looked at.
    if (line.rfind(kExecKey, 0) != 0) continue;
    const std::string exec = UnescapeValue(line.substr(std::char_traits<char>::length(kExecKey)));
    if (exec.size() < 2 || exec.front() != '"' || exec.back() != '"') return std::nullopt;
    std::string program;
    // Walks between the quotes: a backslash takes the next character literally and %% gives one %,
    // while the i + 2 bound keeps the closing quote from being escaped.
    for (std::size_t i = 1; i + 1 < exec.size(); ++i) {
      if (exec[i] == '\\' && i + 2 < exec.size()) ++i;
      else if (exec[i] == '%' && i + 2 < exec.size() && exec[i + 1] == '%') ++i;
      program += exec[i];
    }
    return program;
  }
  return std::nullopt;
}

}  // namespace yarro
