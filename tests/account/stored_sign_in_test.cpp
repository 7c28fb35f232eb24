// SPDX-License-Identifier: MIT
// Reading the stored sign-in settings back from the real settings store,
// values damaged or missing included. (Saving is seen through the dialog's
// sign-ins in sign_in_dialog_test.cpp.)
#include "account/stored_sign_in.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "tests/support/scoped_env.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

class StoredSignInTest : public ::testing::Test {
 protected:
  // Each test gets a fresh temporary directory, and both YARRO_HOME and XDG_CONFIG_HOME are
  // pointed inside it, so the settings store that LoadStoredSignIn and SaveStoredSignIn use starts
  // empty. Because dir_ is declared before env_, the environment is restored before the directory
  // is removed.
  StoredSignInTest() {
    env_.Set("YARRO_HOME", (dir_ / "home").string());
    env_.Set("XDG_CONFIG_HOME", (dir_ / "config").string());
  }

  // Opens the history key, creating it if needed, and aborts when that fails, because no test here
  // can go on without it.
  RegistryKey History() {
    auto key = RegistryKey::Create(kHistoryKeyPath);
    if (!key) std::abort();
    return std::move(*key);
  }

  test::TempDir dir_;
  test::ScopedEnv env_;
};

// The full happy path. With count 3, the values "1" to "3" are listed in order. A 16-byte hash
// together with a length of 8 turns on both the remember box and the stored-password display.
// AutoLogin "0" leaves both automatic flags off.
TEST_F(StoredSignInTest, ReadsEveryValue) {
  RegistryKey key = History();
  key.SetString("count", "3");
  key.SetString("1", "cafe_p");
  key.SetString("2", "cafe_q");
  key.SetString("3", "cafe_r");
  key.SetString("LastAccout", "cafe_q");
  // Sixteen bytes, the full hash size that loaded.hash is compared against.
  const std::vector<std::uint8_t> hash{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  key.SetBinary("LastPasswd", hash.data(), hash.size());
  key.SetString("LastPwdLength", "8");
  key.SetString("AutoLogin", "0");

  const StoredSignIn loaded = LoadStoredSignIn();
  EXPECT_TRUE(loaded.keyOpened);
  EXPECT_EQ(loaded.accounts, (std::vector<std::string>{"cafe_p", "cafe_q", "cafe_r"}));
  EXPECT_EQ(loaded.lastAccount, "cafe_q");
  EXPECT_EQ(std::vector<std::uint8_t>(loaded.hash, loaded.hash + 16), hash);
  EXPECT_EQ(loaded.passwordLength, 8u);
  EXPECT_TRUE(loaded.rememberChecked);
  EXPECT_TRUE(loaded.storedPasswordShown);
  EXPECT_FALSE(loaded.automaticChecked);
  EXPECT_FALSE(loaded.automaticSignIn);
}

// Numbers are read from their leading digits only, so "3 accounts" gives 3 and "7 bytes" gives 7.
// The names "1" to count are then read one by one: the missing "1" is skipped, and "4" lies past
// the count and is never read. That leaves {cafe_q, cafe_r}.
TEST_F(StoredSignInTest, NumbersAreTheirLeadingDigitsAndGapsAreSkipped) {
  RegistryKey key = History();
  key.SetString("count", "3 accounts");
  key.SetString("2", "cafe_q");  // "1" missing
  key.SetString("3", "cafe_r");
  key.SetString("4", "cafe_s");  // beyond "count"
  key.SetString("LastPwdLength", "7 bytes");
  const std::uint8_t shortHash[5] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
  key.SetBinary("LastPasswd", shortHash, sizeof shortHash);

  const StoredSignIn loaded = LoadStoredSignIn();
  EXPECT_EQ(loaded.accounts, (std::vector<std::string>{"cafe_q", "cafe_r"}));
  EXPECT_EQ(loaded.passwordLength, 7u);
  // A short "LastPasswd" is zero-filled to 16 bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(loaded.hash, loaded.hash + 16),
            (std::vector<std::uint8_t>{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  // Neither "none" nor "x8" starts with a digit, so both read as 0. An empty list results, and a
  // password length of 0 keeps the stored password from being shown.
  key.SetString("count", "none");
  key.SetString("LastPwdLength", "x8");
  const StoredSignIn noDigits = LoadStoredSignIn();
  EXPECT_TRUE(noDigits.accounts.empty());
  EXPECT_EQ(noDigits.passwordLength, 0u);
  EXPECT_FALSE(noDigits.storedPasswordShown);
}

// Each value is read into 200 bytes including its terminating zero. So 199 characters still fit,
// while 200 would need 201 bytes and read as if missing.
TEST_F(StoredSignInTest, ValuesOver200BytesReadAsMissing) {
  RegistryKey key = History();
  // A count is present so that the rest gets loaded at all; WithoutCountNothingIsLoaded shows what
  // happens otherwise.
  key.SetString("count", "0");
  key.SetString("LastAccout", std::string(199, 'a'));  // 199 + the terminating zero fit
  EXPECT_EQ(LoadStoredSignIn().lastAccount, std::string(199, 'a'));
  key.SetString("LastAccout", std::string(200, 'a'));
  EXPECT_EQ(LoadStoredSignIn().lastAccount, std::nullopt);
}

// ReadSettingsNumber stops at 0xFFFFFFFF. A saturated count still only finds the one stored
// account, and an absurd password length is read as 0, so nothing is shown for it.
TEST_F(StoredSignInTest, DamagedNumbersAreBounded) {
  RegistryKey key = History();
  key.SetString("count", "99999999999999999999");  // past 32 bits
  key.SetString("1", "cafe_p");
  key.SetString("LastPwdLength", "4000000000");  // no password is that long
  const StoredSignIn loaded = LoadStoredSignIn();  // returns: the walk is bounded
  EXPECT_EQ(loaded.accounts, (std::vector<std::string>{"cafe_p"}));
  EXPECT_EQ(loaded.passwordLength, 0u);
  EXPECT_FALSE(loaded.storedPasswordShown);
  EXPECT_EQ(ReadSettingsNumber("99999999999999999999"), 0xFFFFFFFFu);
  EXPECT_EQ(ReadSettingsNumber("4294967295"), 0xFFFFFFFFu);
  // Reading stops at the first non-digit: "42x7" gives 42.
  EXPECT_EQ(ReadSettingsNumber("42x7"), 42u);
}

// Without "count", nothing else is taken from the key, even though the key opened and holds an
// account, a last account and AutoLogin "1".
TEST_F(StoredSignInTest, WithoutCountNothingIsLoaded) {
  RegistryKey key = History();
  key.SetString("1", "cafe_p");
  key.SetString("LastAccout", "cafe_p");
  key.SetString("LastPwdLength", "8");
  key.SetString("AutoLogin", "1");
  const StoredSignIn loaded = LoadStoredSignIn();
  EXPECT_TRUE(loaded.keyOpened);
  EXPECT_TRUE(loaded.accounts.empty());
  EXPECT_EQ(loaded.lastAccount, std::nullopt);
  EXPECT_FALSE(loaded.storedPasswordShown);
  EXPECT_FALSE(loaded.automaticSignIn);
}

// Saving when "count" is missing starts a new list: count "1" and entry "1".
TEST_F(StoredSignInTest, SavingCreatesTheListWhenCountIsMissing) {
  SignInToSave save;
  save.account = "cafe_01";
  ASSERT_TRUE(SaveStoredSignIn(save));
  RegistryKey key = History();
  EXPECT_EQ(key.GetString("count"), "1");
  EXPECT_EQ(key.GetString("1"), "cafe_01");
}

TEST_F(StoredSignInTest, WithoutAStoreNothingIsLoadedOrSaved) {
  // A settings directory that cannot be made: its parent is a file.
  test::WriteFile(dir_ / "file", "x");
  // This overrides the fixture's YARRO_HOME. XDG_CONFIG_HOME still points at a writable directory,
  // so the expected failures show that the store follows YARRO_HOME.
  env_.Set("YARRO_HOME", (dir_ / "file" / "home").string());
  EXPECT_FALSE(LoadStoredSignIn().keyOpened);
  SignInToSave save;
  save.account = "cafe_01";
  EXPECT_FALSE(SaveStoredSignIn(save));
}

}  // namespace
}  // namespace yarro
