// SPDX-License-Identifier: MIT
#pragma once

#include <initializer_list>
#include <map>
#include <utility>

#include <QString>

namespace yarro {

// A program's string table: id -> text. A missing id reads as an empty text,
// as a failed string load does; callers that care ask Has().
class StringTable {
 public:
  StringTable() = default;
  // Rows of (id, UTF-8 text), as the resource files write them.
  StringTable(std::initializer_list<std::pair<int, const char*>> rows);

  QString Text(int id) const;
  bool Has(int id) const { return texts_.count(id) != 0; }
  void Set(int id, const QString& text) { texts_[id] = text; }

 private:
  std::map<int, QString> texts_;
};

// The running program's own table: the client's or the updater's, installed
// by the program's start-up (and by tests). The message box reads its texts
// and default caption from it. Empty until something is installed; the table
// must outlive its use.
const StringTable& ProgramStrings();
void SetProgramStrings(const StringTable& table);

// The caption of every message box that does not name its own.
inline constexpr int IDS_MESSAGE_CAPTION = 163;

}  // namespace yarro
