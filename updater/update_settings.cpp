// SPDX-License-Identifier: MIT
#include "updater/update_settings.h"

#include "platform/builtin_settings.h"
#include "platform/client_directory.h"

namespace yarro {

// Only the directory, the updater's own name and the server address are filled here. Program names
// and delays keep the struct's defaults.
UpdateSettings UpdateSettings::ForThisProgram() {
  UpdateSettings settings;
  settings.clientDirectory = ClientDirectory();
  settings.updaterName = OwnExecutableName();
  settings.baseUrl = UpdateBaseUrl();
  return settings;
}

}  // namespace yarro
