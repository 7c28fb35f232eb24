// SPDX-License-Identifier: MIT
// WM_ACTIVATE_INSTANCE between two processes over the socket beside the
// lock: the second start's side runs on a thread of its own here, the first
// start's listener on the test's window thread.
#include "client/instance_messenger.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/ui/window_messages.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

// A socket file with nobody behind it, as a killed client leaves it.
bool LeaveStaleSocketFile(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound && std::filesystem::exists(path);
}

class InstanceMessengerTest : public ::testing::Test {
 protected:
  // The second start's request, sent from another thread while this thread
  // turns the loop as the first start's window thread does.
  std::optional<std::uint32_t> SendWhileServing(std::uint32_t wParam) {
    std::optional<std::uint32_t> answer;
    std::atomic<bool> done{false};
    std::thread second([&] {
      answer = SendActivateInstance(path_, wParam);
      done = true;
    });
    test::WaitUntil([&] { return done.load(); });
    second.join();
    return answer;
  }

  InstanceListener::Handler Recording(unsigned result) {
    return [this, result](unsigned wParam) {
      handled_.push_back(wParam);
      return result;
    };
  }

  test::TempDir dir_;
  std::string path_ = (dir_ / "YarroNetBar_Mutex.socket").string();
  std::vector<unsigned> handled_;
};

TEST_F(InstanceMessengerTest, EachRequestGetsTheHandlersResult) {
  InstanceListener listener(Recording(WM_ACTIVATE_INSTANCE));
  ASSERT_TRUE(listener.Listen(path_, true));
  EXPECT_EQ(SendWhileServing(WM_ACTIVATE_INSTANCE), WM_ACTIVATE_INSTANCE);
  EXPECT_EQ(SendWhileServing(WM_ACTIVATE_INSTANCE), WM_ACTIVATE_INSTANCE);
  EXPECT_EQ(handled_, (std::vector<unsigned>{WM_ACTIVATE_INSTANCE, WM_ACTIVATE_INSTANCE}));
}

TEST_F(InstanceMessengerTest, AnotherResultIsPassedBackAsItIs) {
  InstanceListener listener(Recording(0));
  ASSERT_TRUE(listener.Listen(path_, true));
  EXPECT_EQ(SendWhileServing(WM_ACTIVATE_INSTANCE), 0u);
}

TEST_F(InstanceMessengerTest, AnotherMessageIsNotHandledNorAnswered) {
  InstanceListener listener(Recording(WM_ACTIVATE_INSTANCE));
  ASSERT_TRUE(listener.Listen(path_, true));
  EXPECT_EQ(SendWhileServing(0x123), std::nullopt);
  EXPECT_TRUE(handled_.empty());
}

TEST_F(InstanceMessengerTest, NobodyListeningGivesNoAnswer) {
  EXPECT_EQ(SendActivateInstance(path_, WM_ACTIVATE_INSTANCE), std::nullopt);
  ASSERT_TRUE(LeaveStaleSocketFile(path_));
  EXPECT_EQ(SendActivateInstance(path_, WM_ACTIVATE_INSTANCE), std::nullopt);
}

TEST_F(InstanceMessengerTest, AListenerThatDoesNotAnswerInTimeGivesNoAnswer) {
  InstanceListener listener(Recording(WM_ACTIVATE_INSTANCE));
  ASSERT_TRUE(listener.Listen(path_, true));
  // This thread does not turn the loop: the connection is accepted by the
  // system but never answered, as by a client whose window thread hangs.
  EXPECT_EQ(SendActivateInstance(path_, WM_ACTIVATE_INSTANCE, 300), std::nullopt);
}

TEST_F(InstanceMessengerTest, TheLockHolderReplacesAStaleSocketFile) {
  ASSERT_TRUE(LeaveStaleSocketFile(path_));
  {
    // Without the lock the file may be another client's: it stays.
    InstanceListener stranger(Recording(WM_ACTIVATE_INSTANCE));
    EXPECT_FALSE(stranger.Listen(path_, false));
  }
  EXPECT_TRUE(std::filesystem::exists(path_));
  InstanceListener listener(Recording(WM_ACTIVATE_INSTANCE));
  ASSERT_TRUE(listener.Listen(path_, true));
  EXPECT_EQ(SendWhileServing(WM_ACTIVATE_INSTANCE), WM_ACTIVATE_INSTANCE);
}

TEST_F(InstanceMessengerTest, TheSocketLiesBesideTheLockInTheRuntimeDirectory) {
  test::ScopedEnv env({{"XDG_RUNTIME_DIR", dir_.path().string()}});
  EXPECT_EQ(InstanceSocketPath("YarroNetBar_Mutex"), path_);
}

}  // namespace
}  // namespace yarro
