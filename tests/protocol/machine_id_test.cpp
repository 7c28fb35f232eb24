// SPDX-License-Identifier: MIT
#include "protocol/machine_id.h"

#include <gtest/gtest.h>

#include <array>

#include "platform/registry.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

using Id = std::array<std::uint8_t, kMachineIdValueSize>;

// Each test gets a fresh temporary directory as its home, so the machine-id store starts empty.
class MachineIdTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  test::ScopedHome home_{dir_.path()};
};

// The first read creates the id and the second returns the same bytes. It has version-4 GUID bits:
// high nibble of byte 6 is 4, top bits of byte 8 are 10. Bytes past kMachineIdSize are zero, and
// the stored value matches.
TEST_F(MachineIdTest, MadeOnceThenStable) {
  Id first{}, second{};
  ASSERT_TRUE(ReadMachineId(first.data()));
  ASSERT_TRUE(ReadMachineId(second.data()));
  EXPECT_EQ(first, second);
  EXPECT_NE(Id{}, first);
  EXPECT_EQ(first[6] >> 4, 4);          // a version-4 GUID
  EXPECT_EQ(first[8] & 0xC0, 0x80);
  for (std::size_t i = kMachineIdSize; i < kMachineIdValueSize; ++i) EXPECT_EQ(first[i], 0);

  const auto stored = RegistryKey::OpenExisting(kMachineIdKey)->GetBinary("");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(std::equal(stored->begin(), stored->end(), first.begin()));
}

struct DamageRow {
  const char* name;
  std::size_t size;  // SIZE_MAX: no value at all
};
void PrintTo(const DamageRow& row, std::ostream* os) { *os << row.name; }

class DamagedMachineIdTest : public MachineIdTest, public ::testing::WithParamInterface<DamageRow> {};

// The key exists but its value is not 20 bytes: zeros on every run, and the
// value is left as it is.
TEST_P(DamagedMachineIdTest, GivesZeroEveryRun) {
  auto key = RegistryKey::Create(kMachineIdKey);
  ASSERT_TRUE(key);
  const std::uint8_t filler[32] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
  if (GetParam().size != SIZE_MAX) {
    ASSERT_TRUE(key->SetBinary("", filler, GetParam().size));
  }
  for (int run = 0; run < 2; ++run) {
    Id id;
    id.fill(0xEE);
    EXPECT_FALSE(ReadMachineId(id.data()));
    EXPECT_TRUE(std::all_of(id.begin(), id.begin() + kMachineIdSize, [](std::uint8_t b) { return b == 0; }));
  }
}

INSTANTIATE_TEST_SUITE_P(Values, DamagedMachineIdTest,
                         ::testing::Values(DamageRow{"Missing", SIZE_MAX}, DamageRow{"Empty", 0},
                                           DamageRow{"Short", 19}, DamageRow{"Long", 21}),
                         [](const auto& row) { return std::string(row.param.name); });

// Home is pointed at a path where the store cannot be opened, and ReadMachineId must still zero
// its output.
TEST_F(MachineIdTest, UnopenableStoreGivesZero) {
  test::ScopedHome nowhere("/proc/no-such-place");
  Id id;
  id.fill(0xEE);
  EXPECT_FALSE(ReadMachineId(id.data()));
  EXPECT_TRUE(std::all_of(id.begin(), id.begin() + kMachineIdSize, [](std::uint8_t b) { return b == 0; }));
}

}  // namespace
}  // namespace yarro
