// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

namespace yarro {

// One central directory header, field by field in stored order. `name` holds
// the name as the file system gets it: UTF-8, "/" between components.
struct ArchiveEntry {
  std::uint32_t signature = 0;
  std::uint16_t versionMadeBy = 0;
  std::uint16_t versionNeeded = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t dosTime = 0;
  std::uint16_t dosDate = 0;
  std::uint32_t crc32 = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t uncompressedSize = 0;
  std::uint16_t nameLength = 0;
  std::uint16_t extraLength = 0;
  std::uint16_t commentLength = 0;
  std::uint16_t diskNumberStart = 0;
  std::uint16_t internalAttributes = 0;
  std::uint32_t externalAttributes = 0;
  std::uint32_t localHeaderOffset = 0;
  std::string name;
  std::string extra;
  std::string comment;

  bool IsEncrypted() const { return (flags & kFlagEncrypted) != 0; }
  bool HasDataDescriptor() const { return (flags & kFlagDataDescriptor) != 0; }
  bool IsUtf8Name() const { return (flags & kFlagUtf8Name) != 0; }

  // Made on Unix (version-made-by high byte 3) with a mode in the high 16
  // bits of the external attributes.
  bool HasUnixMode() const;
  std::uint32_t UnixMode() const { return externalAttributes >> 16; }

  // The directory attribute (0x10), a Unix directory mode, or a name ending
  // in a separator.
  bool IsDirectory() const;
  bool IsSymlink() const;
  // The DOS read-only attribute (0x01).
  bool IsReadOnly() const { return (externalAttributes & kAttributeReadOnly) != 0; }

  static constexpr std::uint16_t kFlagEncrypted = 0x0001;
  static constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
  static constexpr std::uint16_t kFlagUtf8Name = 0x0800;
  static constexpr std::uint32_t kAttributeReadOnly = 0x01;
  static constexpr std::uint32_t kAttributeDirectory = 0x10;
  static constexpr std::uint16_t kMethodStored = 0;
  static constexpr std::uint16_t kMethodDeflated = 8;
};

}  // namespace yarro
