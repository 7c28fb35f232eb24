// SPDX-License-Identifier: MIT
// Writes the client fuzz target's seeds into the directory given: one good
// datagram of each kind the client reads, built with the protocol's cipher
// under the fuzz channel's key.
//
// usage: client_fuzz_seeds DIRECTORY
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "protocol/byte_order.h"
#include "protocol/commands.h"
#include "tests/protocol/fuzz/client_fuzz_channel.h"
#include "tests/support/gateway_datagrams.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Each text goes out as one length byte followed by its characters. The cast keeps only the size
// modulo 256, so only texts of up to 255 bytes get a matching prefix.
void AppendText(Bytes& body, const std::string& text) {
  body.push_back(static_cast<std::uint8_t>(text.size()));
  body.insert(body.end(), text.begin(), text.end());
}

// The body ends up as 34 zero bytes. The id is written big-endian into bytes 16-19 and the kind
// big-endian into bytes 26-27. Three length-prefixed texts follow: 6 + 8 + 22 bytes, so 70 bytes
// in all.
Bytes SystemMessageBody(std::uint32_t id, std::uint16_t kind) {
  Bytes body(16, 0);
  body.resize(34, 0);
  yarro::WriteBig32(id, body.data() + 16);
  yarro::WriteBig16(kind, body.data() + 26);
  AppendText(body, "title");
  AppendText(body, "content");
  AppendText(body, "http://127.0.0.1/link");
  return body;
}

}  // namespace

// A missing or extra argument exits with 2, before any file is written.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: client_fuzz_seeds DIRECTORY\n");
    return 2;
  }
  using yarro::fuzz::kChannelKey;
  using yarro::fuzz::kKeptSequence;
  using yarro::test::ServerDatagram;

  // 33 bytes: the first 17 are zero, and bytes 17 to 32 each hold their own index, so 16 non-zero
  // bytes follow the zeros.
  Bytes signIn(33, 0);
  for (std::size_t i = 17; i < signIn.size(); ++i) signIn[i] = static_cast<std::uint8_t>(i);
  // 20 zero bytes, a 1, the 12-character text behind its length byte, and a final 1: 35 bytes.
  Bytes version(20, 0);
  version.push_back(1);
  AppendText(version, "--update 1.5");
  version.push_back(1);
  // A leading 1 followed by a length-prefixed text.
  Bytes refusal = {1};
  AppendText(refusal, "refused");

  // The replies carry kKeptSequence so the fuzz link takes them as answers to its one kept
  // request. The pushes take their own distinct numbers instead.
  const struct {
    const char* name;
    Bytes datagram;
  } seeds[] = {
      {"sign_in_reply", ServerDatagram(yarro::CMD_SIGN_IN, kKeptSequence, kChannelKey, signIn)},
      {"keep_alive_reply", ServerDatagram(yarro::CMD_KEEP_ALIVE, kKeptSequence, kChannelKey, {'3', '0'})},
      {"version_reply", ServerDatagram(yarro::CMD_VERSION_CHECK, kKeptSequence, kChannelKey, version)},
      {"password_refusal", ServerDatagram(yarro::CMD_CHANGE_PASSWORD, kKeptSequence, kChannelKey, refusal)},
      {"system_message", ServerDatagram(yarro::CMD_SYSTEM_MESSAGE, 0x1234, kChannelKey, SystemMessageBody(7, 1))},
      {"other_kind_message", ServerDatagram(yarro::CMD_SYSTEM_MESSAGE, 0x1235, kChannelKey, SystemMessageBody(8, 2))},
      {"forced_sign_out", ServerDatagram(yarro::CMD_FORCED_SIGN_OUT, 0x1236, kChannelKey, {0})},
  };
  // Each seed is written to DIRECTORY/name, replacing any earlier file. The first failed write
  // returns 1 and leaves the files already written in place.
  for (const auto& seed : seeds) {
    std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(seed.datagram.data()), static_cast<std::streamsize>(seed.datagram.size()));
    if (!out) return 1;
  }
  return 0;
}
