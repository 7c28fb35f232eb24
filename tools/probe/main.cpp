// SPDX-License-Identifier: MIT
// yarro-netbar-probe: "can this machine sign in?" from the command line.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/text_codec.h"
#include "tools/probe/probe.h"
#include "tools/probe/probe_options.h"

int main(int argc, char** argv) {
  using namespace yarro::probe;
  const auto options = ParseProbeOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::fputs(kProbeUsage, stderr);
    return kExitUsage;
  }
  std::string password;
  if (options->passwordFromStdin) {
    std::getline(std::cin, password);
    if (!password.empty() && password.back() == '\r') password.pop_back();
  } else {
    password = *options->password;
  }
  // The server knows a password by the MD5 of its GBK bytes.
  Probe probe(stdout);
  return probe.Run(*options, yarro::Utf8ToGbk(password), yarro::Utf8ToGbk(options->newPassword.value_or("")));
}
