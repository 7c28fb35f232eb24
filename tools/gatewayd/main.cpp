// SPDX-License-Identifier: MIT
// yarro-gatewayd: the reference gateway server and its admin commands.
#include <string>
#include <vector>

#include "tools/gatewayd/admin_commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return yarro::gatewayd::RunCommand(args);
}
