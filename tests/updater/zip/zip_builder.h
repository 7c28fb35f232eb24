// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace yarro::test {

// Writes zip archives byte by byte, so that tests can make exactly the
// damage they are about. Defaults give a well-formed archive.
struct FixtureEntry {
  enum class Descriptor { kNone, kWithSignature, kWithoutSignature };

  std::string name;            // stored bytes, as given
  std::string data;            // uncompressed content
  std::uint16_t method = 8;    // 0 stored, 8 deflated; anything else is stored raw
  std::uint16_t flags = 0;     // bit 3 is added for a descriptor
  std::uint16_t madeBy = 20;  // high byte 0: MS-DOS; (3 << 8) | 30 for Unix
  std::uint32_t externalAttributes = 0x20;
  std::uint16_t dosTime = 0x6000;  // 12:00:00
  std::uint16_t dosDate = 0x5A8C;  // 2025-04-12
  Descriptor descriptor = Descriptor::kNone;

  // Damage.
  std::optional<std::uint32_t> crc;                      // stored everywhere instead of the real one
  std::optional<std::uint32_t> descriptorUncompressed;  // in the descriptor only
  std::optional<std::uint16_t> localFlags;              // in the local header only
  std::optional<std::uint32_t> centralUncompressed;     // in the central header only
};

inline void PrintTo(FixtureEntry::Descriptor descriptor, std::ostream* out) {
  *out << (descriptor == FixtureEntry::Descriptor::kNone            ? "no descriptor"
           : descriptor == FixtureEntry::Descriptor::kWithSignature ? "descriptor with signature"
                                                                    : "descriptor without signature");
}

struct FixtureArchive {
  std::vector<FixtureEntry> entries;
  std::string stub;       // bytes before the archive
  std::string comment;    // archive comment
  std::string trailer;    // bytes after the end record
  std::uint16_t diskNumber = 0;

  std::string Bytes() const;
  void WriteTo(const std::filesystem::path& path) const;
};

// One local record (a 1 MiB deflated entry) read through `copies` central
// headers whose names differ in their last two characters ("bomb00",
// "bomb01", ...): every entry would inflate the same data again.
std::string SharedDataArchive(int copies, const std::string& stem = "bomb");

std::uint16_t UnixMadeBy();
std::uint32_t UnixAttributes(unsigned mode);  // mode with its file type bits
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
std::string RawDeflate(const std::string& data);
// Bytes that do not compress (a fixed pseudo-random sequence).
std::string NoiseBytes(std::size_t length, std::uint32_t seed = 1);

}  // namespace yarro::test
