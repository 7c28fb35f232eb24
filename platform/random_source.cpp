// SPDX-License-Identifier: MIT
#include "platform/random_source.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace yarro {

std::uint8_t RandomSource::NextByte() {
  std::uint8_t byte = 0;
  Fill(&byte, 1);
  return byte;
}

std::uint32_t RandomSource::Next32() {
  std::uint8_t bytes[4];
  Fill(bytes, sizeof bytes);
  return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
         static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

void SystemRandomSource::Fill(std::uint8_t* out, std::size_t count) {
  // Flags 0: the urandom pool, which blocks only until the kernel has seeded
  // it once after boot. Requests above 256 bytes may come back short, and a
  // signal may interrupt a blocked call (EINTR): both just ask again.
  while (count > 0) {
    const ssize_t got = ::getrandom(out, count, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "yarro: the system's random generator failed (%s); stopping.\n", std::strerror(errno));
      std::abort();
    }
    out += got;
    count -= static_cast<std::size_t>(got);
  }
}

RandomSource& SystemRandom() {
  static SystemRandomSource source;
  return source;
}

}  // namespace yarro
