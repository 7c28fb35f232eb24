// SPDX-License-Identifier: MIT
// yarro-registry: reads and writes values of the settings store
// ($YARRO_HOME/registry.db), for seeding a demo or looking at what the
// programs stored. Binary values travel as hexadecimal digits on standard
// input and output, never on the command line (a stored PasswordHash is
// one of them).
//
//   yarro-registry set KEY NAME --string VALUE
//   yarro-registry set KEY NAME --binary-stdin     (hex digits on stdin)
//   yarro-registry get KEY NAME                     (text, or hex digits)
//
// Exit status: 0 done, 1 the store or the value could not be had, 64 a
// malformed command line.
#include <cctype>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace {

constexpr int kUsageError = 64;
// A settings value read from standard input: far more than any value the
// programs store (at most 200 bytes are read back).
constexpr std::size_t kMaxInputBytes = 4096;

int Usage() {
  std::fprintf(stderr,
               "usage: yarro-registry set KEY NAME --string VALUE\n"
               "       yarro-registry set KEY NAME --binary-stdin\n"
               "       yarro-registry get KEY NAME\n");
  return kUsageError;
}

bool ReadHexFromInput(std::vector<std::uint8_t>& bytes) {
  std::string digits;
  for (int c; (c = std::getchar()) != EOF;) {
    if (digits.size() > 2 * kMaxInputBytes) return false;
    if (std::isxdigit(c) != 0) digits += static_cast<char>(c);
    else if (std::isspace(c) == 0) return false;
  }
  if (digits.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  }
  return true;
}

int Set(const std::string& key, const std::string& name, const std::vector<std::string>& rest) {
  auto store = yarro::RegistryKey::Create(key);
  if (!store) return 1;
  if (rest.size() == 2 && rest[0] == "--string") return store->SetString(name, rest[1]) ? 0 : 1;
  if (rest.size() == 1 && rest[0] == "--binary-stdin") {
    std::vector<std::uint8_t> bytes;
    if (!ReadHexFromInput(bytes)) return Usage();
    return store->SetBinary(name, bytes.data(), bytes.size()) ? 0 : 1;
  }
  return Usage();
}

int Get(const std::string& key, const std::string& name) {
  auto store = yarro::RegistryKey::OpenExisting(key);
  if (!store) return 1;
  if (auto text = store->GetString(name)) {
    std::printf("%s\n", text->c_str());
    return 0;
  }
  if (auto bytes = store->GetBinary(name)) {
    for (std::uint8_t byte : *bytes) std::printf("%02x", byte);
    std::printf("\n");
    return 0;
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 3 && args[0] == "set") return Set(args[1], args[2], {args.begin() + 3, args.end()});
  if (args.size() == 3 && args[0] == "get") return Get(args[1], args[2]);
  return Usage();
}
