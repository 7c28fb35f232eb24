// SPDX-License-Identifier: MIT
// YarroNetbar_Manage: started by the updater as it exits, with no arguments
// and no window; replaces the updater's executable with the copy the last
// update delivered.
#include <string>

#include "manage/updater_refresh.h"
#include "platform/client_directory.h"

int main() {
  const std::string clientDirectory = yarro::ClientDirectory();
  if (clientDirectory.empty()) return 1;  // no window to tell it in; the old updater stays
  yarro::RefreshUpdater(clientDirectory);
  return 0;
}
