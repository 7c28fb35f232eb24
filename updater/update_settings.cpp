// SPDX-License-Identifier: MIT
#include "updater/update_settings.h"

#include "platform/builtin_settings.h"
#include "platform/client_directory.h"

namespace yarro {

UpdateSettings UpdateSettings::ForThisProgram() {
  UpdateSettings settings;
  settings.client_directory = ClientDirectory();
  settings.updater_name = OwnExecutableName();
  settings.base_url = UpdateBaseUrl();
  return settings;
}

}  // namespace yarro
