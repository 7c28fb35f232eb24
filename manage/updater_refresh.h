// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <filesystem>

namespace yarro {

inline constexpr const char* kUpdaterProgram = "YarroNetbarUpdate";
inline constexpr const char* kManageDirectory = "manage";

// The updater cannot overwrite its own running file, so it leaves its
// replacement in D/manage and starts us as it exits. We give it time to be
// gone, copy D/manage/YarroNetbarUpdate over D/YarroNetbarUpdate (a failed
// copy keeps the old updater), wait again, and empty the manage directory,
// keeping its directories. Nothing is reported.
struct RefreshTiming {
  std::chrono::milliseconds updater_exit{5000};
  std::chrono::milliseconds before_cleanup{1000};
};

void RefreshUpdater(const std::filesystem::path& client_directory, const RefreshTiming& timing = {});

}  // namespace yarro
