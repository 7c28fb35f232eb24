// SPDX-License-Identifier: MIT
#include "platform/ui/string_table.h"

namespace yarro {
namespace {

// Non-owning pointer to the installed table, null until SetProgramStrings is called.
const StringTable* g_programStrings = nullptr;

}  // namespace

StringTable::StringTable(std::initializer_list<std::pair<int, const char*>> rows) {
  // A repeated id keeps the text of its last row.
  for (const auto& [id, text] : rows) texts_[id] = QString::fromUtf8(text);
}

QString StringTable::Text(int id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? QString() : it->second;
}

const StringTable& ProgramStrings() {
  // Before any table is installed, Text returns an empty string for every id.
  static const StringTable kEmpty;
  return g_programStrings != nullptr ? *g_programStrings : kEmpty;
}

void SetProgramStrings(const StringTable& table) { g_programStrings = &table; }

}  // namespace yarro
