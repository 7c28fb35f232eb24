// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

namespace yarro {

// Everything the update flow takes from its surroundings. The program fills
// it from its own location (ForThisProgram); tests point it at a temporary
// client directory, a local server and stand-in programs.
struct UpdateSettings {
  std::filesystem::path client_directory;
  // The running updater's file name: never installed over (its replacement
  // travels through the manage directory).
  std::string updater_name = "YarroNetbarUpdate";
  // Scheme and host of the update server, no trailing slash.
  std::string base_url;
  // Programs of the client directory the flow stops or starts.
  std::string client_program = "YarroNetBar";
  std::string helper_program = "YarroNetbar_Manage";
  std::string patch_program = "patch";
  // The window is on screen, showing its first status, when the work begins.
  std::chrono::milliseconds start_delay{500};
  // Pause after each installed file, so the bar can be followed.
  std::chrono::milliseconds file_pause{100};

  static UpdateSettings ForThisProgram();

  std::filesystem::path UpdateDirectory() const { return client_directory / "update"; }
};

}  // namespace yarro
