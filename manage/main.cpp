// SPDX-License-Identifier: MIT
// YarroNetbar_Manage: started by the updater as it exits, with no arguments
// and no window; replaces the updater's executable with the copy the last
// update delivered.
#include "manage/updater_refresh.h"
#include "platform/client_directory.h"

int main() {
  yarro::RefreshUpdater(yarro::ClientDirectory());
  return 0;
}
