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
// keeping its directories. ReplaceFile writes the copy beside the updater
// and renames it over, so a helper killed at any moment leaves the old or the
// new updater whole. Without an absolute client directory nothing is done.
// Nothing is reported.
struct RefreshTiming {
  std::chrono::milliseconds updaterExit{5000};
  std::chrono::milliseconds beforeCleanup{1000};
};

void RefreshUpdater(const std::filesystem::path& clientDirectory, const RefreshTiming& timing = {});

}  // namespace yarro
