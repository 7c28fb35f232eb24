// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

namespace yarro {

// Where the protocol's random bytes come from: cipher padding and salt, the
// sign-in key, a channel's first sequence number, the machine id's GUID, and
// the reference gateway server's session keys. Tests pass their own source to
// get repeatable bytes.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void Fill(std::uint8_t* out, std::size_t count) = 0;

  std::uint8_t NextByte();
  std::uint32_t Next32();
};

// The kernel's cryptographic generator (getrandom(2)), read on every Fill:
// no state of ours that its outputs could give away, nothing to reseed after
// a fork, and safe from several threads since the kernel serialises it.
// When the kernel cannot give bytes (a kernel older than 3.17, a seccomp
// filter), Fill ends the process with a message on standard error: a key or
// padding made from anything weaker would be worse than no sign-in at all.
class SystemRandomSource final : public RandomSource {
 public:
  void Fill(std::uint8_t* out, std::size_t count) override;
};

// The process-wide SystemRandomSource.
RandomSource& SystemRandom();

}  // namespace yarro
