// SPDX-License-Identifier: MIT
// Writes the server fuzz target's seeds into the directory given: good
// datagrams of every kind a client sends, built with the protocol library,
// in the input layout of server_fuzz_input.h.
//
// usage: server_fuzz_seeds DIRECTORY
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/commands.h"
#include "tests/support/client_datagrams.h"
#include "tests/tools/gatewayd/fuzz/server_fuzz_input.h"

namespace {

using yarro::test::Bytes;
namespace fuzz = yarro::fuzz;

// Prefixes the even selector, so the target sends the rest as it is from a socket with no session.
Bytes Raw(const Bytes& datagram) {
  Bytes input = {fuzz::kRawDatagram};
  input.insert(input.end(), datagram.begin(), datagram.end());
  return input;
}

// The command goes high byte first: command 0x0102 gives 1, 0x01, 0x02, then the plain body, which
// the target enciphers itself.
Bytes Session(std::uint16_t command, const Bytes& plain) {
  Bytes input = {fuzz::kSessionRequest, static_cast<std::uint8_t>(command >> 8), static_cast<std::uint8_t>(command)};
  input.insert(input.end(), plain.begin(), plain.end());
  return input;
}

// The MD5 digest of the password, kMd5DigestSize bytes long.
Bytes Hash1(const std::string& password) {
  std::uint8_t hash[yarro::kMd5DigestSize];
  yarro::Md5(password.data(), password.size(), hash);
  return Bytes(hash, hash + sizeof hash);
}

}  // namespace

// Exits 2 on a wrong argument count, 1 when a seed file cannot be written, and 0 once every seed
// is written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: server_fuzz_seeds DIRECTORY\n");
    return 2;
  }
  const Bytes hash2 = yarro::test::PasswordHash2(fuzz::kPassword);
  // Only the first four bytes are set; the other twelve are zero.
  const std::uint8_t machineId[16] = {'s', 'e', 'e', 'd'};
  const std::uint8_t someKey[16] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  // The password change body is the current password's hash followed by the new one's.
  Bytes changePassword = Hash1(fuzz::kPassword);
  const Bytes newHash1 = Hash1("another");
  changePassword.insert(changePassword.end(), newHash1.begin(), newHash1.end());
  Bytes ack(10, 0);
  ack[3] = 1;
  ack[5] = 1;

  // Each name becomes a file name in the directory, so names must stay distinct and fit a file
  // name.
  const struct {
    const char* name;
    Bytes input;
  } seeds[] = {
      {"sign_in", Raw(yarro::test::SignInRequest(7, fuzz::kSeedAccount, hash2, machineId))},
      {"keep_alive_unknown_key",
       Raw(yarro::test::SessionRequest(yarro::CMD_KEEP_ALIVE, 8, fuzz::kSeedAccount, {}, someKey))},
      {"ack_unknown_key", Raw(yarro::test::SystemMessageAck(9, fuzz::kSeedAccount, 1, 1, someKey))},
      {"keep_alive", Session(yarro::CMD_KEEP_ALIVE, {})},
      {"version_check", Session(yarro::CMD_VERSION_CHECK, Bytes(20, 0))},
      {"change_password", Session(yarro::CMD_CHANGE_PASSWORD, changePassword)},
      {"sign_out", Session(yarro::CMD_SIGN_OUT, hash2)},
      {"system_message_ack", Session(yarro::CMD_SYSTEM_MESSAGE, ack)},
      {"forced_sign_out_ack", Session(yarro::CMD_FORCED_SIGN_OUT, {0})},
  };
  for (const auto& seed : seeds) {
    std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(seed.input.data()), static_cast<std::streamsize>(seed.input.size()));
    // The stream is checked after the write, so a failed open or write stops the run; files
    // already written stay.
    if (!out) return 1;
  }
  return 0;
}
