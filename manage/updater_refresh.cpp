// SPDX-License-Identifier: MIT
#include "manage/updater_refresh.h"

#include <thread>

#include "platform/file_tree.h"

namespace yarro {

void RefreshUpdater(const std::filesystem::path& clientDirectory, const RefreshTiming& timing) {
  // A relative path would name files of whatever directory we were started
  // in, not the client's.
  if (!clientDirectory.is_absolute()) return;
  std::this_thread::sleep_for(timing.updaterExit);
  const auto manage = clientDirectory / kManageDirectory;
  ReplaceFile(manage / kUpdaterProgram, clientDirectory / kUpdaterProgram);
  std::this_thread::sleep_for(timing.beforeCleanup);
  EmptyDirectoryTree(manage);
}

}  // namespace yarro
