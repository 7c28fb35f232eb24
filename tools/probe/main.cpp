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
  auto options = ParseProbeOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::fputs(kProbeUsage, stderr);
    return kExitUsage;
  }
  const auto readLine = [] {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  };
  // The password's line comes first, then the new password's.
  const std::string password = options->passwordFromStdin ? readLine() : *options->password;
  if (options->newPasswordFromStdin) options->newPassword = readLine();
  // The server knows a password by the MD5 of its GBK bytes.
  Probe probe(stdout);
  return probe.Run(*options, yarro::Utf8ToGbk(password), yarro::Utf8ToGbk(options->newPassword.value_or("")));
}
