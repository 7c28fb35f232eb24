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
  std::filesystem::path clientDirectory;
  // The running updater's file name: never installed over (its replacement
  // travels through the manage directory).
  std::string updaterName = "YarroNetbarUpdate";
  // Scheme and host of the update server, no trailing slash.
  std::string baseUrl;
  // Programs of the client directory the flow stops or starts.
  std::string clientProgram = "YarroNetBar";
  std::string helperProgram = "YarroNetbar_Manage";
  std::string patchProgram = "patch";
  // The window is on screen, showing its first status, when the work begins.
  std::chrono::milliseconds startDelay{500};
  // Pause after each installed file, so the bar can be followed.
  std::chrono::milliseconds filePause{100};

  static UpdateSettings ForThisProgram();

  std::filesystem::path UpdateDirectory() const { return clientDirectory / "update"; }
};

}  // namespace yarro
