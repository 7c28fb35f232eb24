// SPDX-License-Identifier: MIT
#include "platform/instance_lock.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

TEST(InstanceLock, OneHolderAtATimeUntilReleased) {
  test::TempDir dir;
  test::ScopedEnv env{{"XDG_RUNTIME_DIR", dir.path().string()}};
  InstanceLock first, second;
  EXPECT_EQ(first.Acquire("YarroNetBar_Mutex"), InstanceLock::Result::kAcquired);
  EXPECT_EQ(second.Acquire("YarroNetBar_Mutex"), InstanceLock::Result::kHeld);
  EXPECT_FALSE(second.Held());
  first.Release();  // as before handing over to a new client
  EXPECT_EQ(second.Acquire("YarroNetBar_Mutex"), InstanceLock::Result::kAcquired);
  EXPECT_TRUE(std::filesystem::exists(dir / "YarroNetBar_Mutex"));
}

TEST(InstanceLock, NamesThatLeaveTheDirectoryAreRefused) {
  test::TempDir dir;
  test::ScopedEnv env{{"XDG_RUNTIME_DIR", dir.path().string()}};
  InstanceLock lock;
  EXPECT_EQ(lock.Acquire("../escape"), InstanceLock::Result::kFailed);
  EXPECT_EQ(lock.Acquire(""), InstanceLock::Result::kFailed);
}

// Without XDG_RUNTIME_DIR the lock lives in /tmp, shared by every user: a
// directory there that is not ours (here: open to others) is not used.
TEST(InstanceLock, FallbackDirectoryMustBePrivate) {
  test::ScopedEnv env;
  env.Unset("XDG_RUNTIME_DIR");
  const std::string directory = InstanceLock::RuntimeDirectory();
  ASSERT_FALSE(directory.empty());
  struct stat info {};
  ASSERT_EQ(::stat(directory.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ASSERT_EQ(::chmod(directory.c_str(), 0777), 0);
  EXPECT_EQ(InstanceLock::RuntimeDirectory(), "");
  ::chmod(directory.c_str(), 0700);
  std::error_code ignored;
  std::filesystem::remove(directory, ignored);  // the test leaves nothing in /tmp
}

}  // namespace
}  // namespace yarro
