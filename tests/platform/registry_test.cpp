// SPDX-License-Identifier: MIT
#include "platform/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

// home_ is declared after dir_, so it is built after dir_ and points inside a directory that
// already exists.
class RegistryTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  test::ScopedHome home_{dir_.path() / "home"};
};

TEST_F(RegistryTest, KeyIsCreatedOnceAndFileIsPrivate) {
  bool created = false;
  // created tells whether this call made the key; a second Create of the same key reports false.
  ASSERT_TRUE(RegistryKey::Create("SOFTWARE\\Yarro\\", &created));
  EXPECT_TRUE(created);
  ASSERT_TRUE(RegistryKey::Create("SOFTWARE\\Yarro\\", &created));
  EXPECT_FALSE(created);
  // The trailing backslash and the letter case name the same key.
  ASSERT_TRUE(RegistryKey::Create("software\\yarro", &created));
  EXPECT_FALSE(created);

  struct stat st {};
  // The registry file must be readable and writable by its owner only, with no bits for group or
  // others.
  ASSERT_EQ(::stat(RegistryFilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RegistryTest, OpenExistingDoesNotCreate) {
  EXPECT_FALSE(RegistryKey::OpenExisting("SOFTWARE\\Calvex\\YarroNetbar\\History"));
  ASSERT_TRUE(RegistryKey::Create("SOFTWARE\\Calvex\\YarroNetbar\\History"));
  EXPECT_TRUE(RegistryKey::OpenExisting("SOFTWARE\\Calvex\\YarroNetbar\\History"));
}

TEST_F(RegistryTest, ValuesKeepTheirTypeAcrossOpens) {
  {
    auto key = RegistryKey::Create("SOFTWARE\\Yarro\\");
    ASSERT_TRUE(key);
    // Twenty bytes with only the first five set and a zero in the middle; the size must come back
    // as 20, not cut short at a zero byte.
    const std::uint8_t id[20] = {1, 2, 3, 0, 5};
    // The empty value name holds binary data here.
    ASSERT_TRUE(key->SetBinary("", id, sizeof id));
    ASSERT_TRUE(key->SetString("Account", "cafe_01"));
    // An empty string is stored as a value that exists, so it reads back as "" rather than as
    // missing.
    ASSERT_TRUE(key->SetString("Empty", ""));
  }
  auto key = RegistryKey::OpenExisting("SOFTWARE\\Yarro");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->GetBinary("")->size(), 20u);
  EXPECT_EQ(key->GetBinary("")->at(4), 5);
  EXPECT_EQ(key->GetString("Account"), "cafe_01");
  EXPECT_EQ(key->GetString("Empty"), "");
  EXPECT_FALSE(key->GetString(""));  // binary, not text
  EXPECT_FALSE(key->GetBinary("Missing"));
}

TEST_F(RegistryTest, ReadWithTooSmallARoomFailsAndTellsTheSize) {
  auto key = RegistryKey::Create("SOFTWARE\\Yarro\\");
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->SetString("Account", "abcdef"));
  ASSERT_TRUE(key->SetBinary("", "0123456789", 10));

  char room[16];
  std::memset(room, 'x', sizeof room);
  RegistryType type{};
  std::uint32_t size = 6;  // no space for the terminating zero
  EXPECT_FALSE(key->Query("Account", &type, room, &size));
  // On failure, size reports the room needed: 6 characters plus the terminator gives 7, and the
  // buffer is left as it was.
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(room[0], 'x');
  size = 7;
  ASSERT_TRUE(key->Query("Account", &type, room, &size));
  EXPECT_EQ(type, RegistryType::REG_SZ);
  EXPECT_STREQ(room, "abcdef");

  size = 9;
  // Binary data needs no terminator: 10 bytes do not fit in 9, and the reported size is 10.
  EXPECT_FALSE(key->Query("", &type, room, &size));
  EXPECT_EQ(size, 10u);
  size = sizeof room;
  ASSERT_TRUE(key->Query("", &type, room, &size));
  EXPECT_EQ(type, RegistryType::REG_BINARY);
  // On success, size is set back to the number of bytes written, here 10 rather than the 16
  // offered.
  EXPECT_EQ(size, 10u);
}

TEST_F(RegistryTest, DeleteValueRemovesOnlyThatValue) {
  auto key = RegistryKey::Create("SOFTWARE\\Calvex\\YarroNetbar\\History");
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->SetString("Password", "x"));
  ASSERT_TRUE(key->SetString("Account", "y"));
  EXPECT_TRUE(key->DeleteValue("Password"));
  // Deleting a value that is already gone fails.
  EXPECT_FALSE(key->DeleteValue("Password"));
  EXPECT_FALSE(key->GetString("Password"));
  EXPECT_EQ(key->GetString("Account"), "y");
}

// Two processes writing the same file at once: neither call fails, nothing
// is lost, and exactly one of them creates the shared key.
// A batch lands whole when committed, and not at all when one of its
// writes failed; other readers see nothing of it before.
TEST_F(RegistryTest, BatchLandsTogetherOrNotAtAll) {
  auto key = RegistryKey::Create("SOFTWARE\\Batch");
  ASSERT_TRUE(key);
  ASSERT_TRUE(key->BeginBatch());
  EXPECT_TRUE(key->SetString("a", "1"));
  EXPECT_TRUE(key->SetString("b", "2"));
  // A second handle opened from outside the batch sees none of its writes before the commit.
  EXPECT_FALSE(RegistryKey::OpenExisting("SOFTWARE\\Batch")->GetString("a"));
  EXPECT_TRUE(key->CommitBatch());
  EXPECT_EQ(RegistryKey::OpenExisting("SOFTWARE\\Batch")->GetString("b"), "2");

  ASSERT_TRUE(key->BeginBatch());
  EXPECT_TRUE(key->SetString("a", "changed"));
  const char byte = 0;
  EXPECT_FALSE(key->SetBinary("huge", &byte, 0x80000000u));  // refused before anything is read
  // The refused write spoils the whole batch, so the commit fails and the earlier write of
  // "changed" is dropped with it.
  EXPECT_FALSE(key->CommitBatch());
  EXPECT_EQ(key->GetString("a"), "1");
  EXPECT_FALSE(key->CommitBatch());  // no batch open
}

TEST_F(RegistryTest, TwoProcessesAtOnce) {
  constexpr int kWrites = 200;
  // Creates the file ahead of time, so both children race only over the key and its values, not
  // over making the file.
  ASSERT_TRUE(RegistryKey::Create("SOFTWARE\\Warmup"));  // the file and tables exist
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      bool created = false;
      auto key = RegistryKey::Create("SOFTWARE\\Shared", &created);
      // Exit codes 10 to 12 mark the step that failed; 1 and 0 report whether this child was the
      // one that created the key.
      if (!key) ::_exit(10);
      for (int i = 0; i < kWrites; ++i) {
        // Value names carry the child and the index, so no write by one child overwrites a write
        // by the other.
        if (!key->SetString("v" + std::to_string(c) + "_" + std::to_string(i), std::to_string(i))) ::_exit(11);
        if (!key->GetString("v" + std::to_string(c) + "_" + std::to_string(i))) ::_exit(12);
      }
      ::_exit(created ? 1 : 0);
    }
  }
  int made = 0;
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Any code above 1 is one of the failure codes, not the created flag.
    ASSERT_LE(WEXITSTATUS(status), 1) << "child failed with " << WEXITSTATUS(status);
    made += WEXITSTATUS(status);
  }
  // Adding up the flags shows that exactly one child created the shared key.
  EXPECT_EQ(made, 1);
  auto key = RegistryKey::OpenExisting("SOFTWARE\\Shared");
  ASSERT_TRUE(key);
  for (int c = 0; c < 2; ++c) {
    // The last write of each child is there, so neither lost its final value to the other.
    EXPECT_EQ(key->GetString("v" + std::to_string(c) + "_" + std::to_string(kWrites - 1)),
              std::to_string(kWrites - 1));
  }
}

}  // namespace
}  // namespace yarro
