// SPDX-License-Identifier: MIT
#include "manage/updater_refresh.h"

#include <thread>

#include "platform/file_tree.h"

namespace yarro {

void RefreshUpdater(const std::filesystem::path& client_directory, const RefreshTiming& timing) {
  std::this_thread::sleep_for(timing.updater_exit);
  const auto manage = client_directory / kManageDirectory;
  ReplaceFile(manage / kUpdaterProgram, client_directory / kUpdaterProgram);
  std::this_thread::sleep_for(timing.before_cleanup);
  EmptyDirectoryTree(manage);
}

}  // namespace yarro
