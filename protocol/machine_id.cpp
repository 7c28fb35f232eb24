// SPDX-License-Identifier: MIT
#include "protocol/machine_id.h"

#include <cstring>

#include "platform/registry.h"

namespace yarro {
namespace {

// 16 random bytes laid out as a version-4 UUID.
void MakeGuid(std::uint8_t guid[kMachineIdSize], RandomSource& random) {
  random.Fill(guid, kMachineIdSize);
  guid[6] = static_cast<std::uint8_t>((guid[6] & 0x0F) | 0x40);
  guid[8] = static_cast<std::uint8_t>((guid[8] & 0x3F) | 0x80);
}

bool ReadOrCreate(std::uint8_t id[kMachineIdValueSize], RandomSource& random) {
  bool created = false;
  auto key = RegistryKey::Create(kMachineIdKey, &created);
  if (!key) return false;
  if (created) {
    MakeGuid(id, random);
    std::memset(id + kMachineIdSize, 0, kMachineIdValueSize - kMachineIdSize);
    return key->SetBinary("", id, kMachineIdValueSize);
  }
  // A key that exists without a 20-byte value stays that way: the id is
  // only made together with its key, so such a machine sends zeros.
  RegistryType type{};
  std::uint32_t size = kMachineIdValueSize;
  return key->Query("", &type, id, &size) && size == kMachineIdValueSize;
}

}  // namespace

bool ReadMachineId(std::uint8_t id[kMachineIdValueSize], RandomSource& random) {
  if (ReadOrCreate(id, random)) return true;
  std::memset(id, 0, kMachineIdSize);
  return false;
}

}  // namespace yarro
