// SPDX-License-Identifier: MIT
// The client's update hand-off: a window signed in to the reference gateway
// server on 127.0.0.1 (which offers the update), holding the single-instance
// lock in a temporary runtime directory; a stand-in updater in a temporary
// client directory records how it was started.
#include "client/update_hand_off.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <memory>

#include "client/main_window.h"
#include "client/state/client_state.h"
#include "platform/client_directory.h"
#include "platform/instance_lock.h"
#include "platform/ui/string_table.h"
#include "protocol/md5.h"
#include "resources/client/client_strings.h"
#include "tests/support/child_process.h"
#include "tests/client/signed_in_client.h"
#include "tests/support/exit_recorder.h"
#include "tests/support/file_contents.h"
#include "tests/support/message_box_script.h"
#include "tests/support/program_run.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_env.h"
#include "tests/support/stand_in_browser.h"
#include "tests/support/temp_dir.h"
#include "tests/support/when_modal.h"

namespace yarro {
namespace {

class UpdateHandOffTest : public test::SignedInClientTest {
 protected:
  void SetUp() override {
    SignedInClientTest::SetUp();
    std::filesystem::create_directories(clientDir_);
  }

  // A window signed in, holding the lock as a client that started first
  // does, with its history file open; the version check is left to the test.
  void SignInHoldingTheLock() {
    SignIn();
    ASSERT_EQ(state_->SingleInstance().Acquire(LockName()), InstanceLock::Result::kAcquired);
    ASSERT_TRUE(state_->Log().Open(MessageLog::DefaultPath(), kAccount));
  }

  // Signs in and lets the server's version reply reach the window.
  void SignInAndCheckVersion() {
    SignInHoldingTheLock();
    window_->OnSignedIn();
    ASSERT_TRUE(test::WaitUntil([&] { return !boxes_.shown().empty() || exits_.exited(); }));
  }

  static std::string LockName() { return ClientStrings().Text(IDS_INSTANCE_MUTEX).toStdString(); }

  // What a client started now would find: kHeld while this one holds the
  // lock.
  static InstanceLock::Result SecondStart() {
    InstanceLock second;
    return second.Acquire(LockName());
  }

  // A stand-in updater that writes its arguments, one a line, and where its
  // standard output goes.
  std::filesystem::path InstallRecordingUpdater() {
    const auto record = dir_ / "updater-record";
    test::WriteScript(clientDir_ / kUpdaterProgram,
                      "out=$(readlink /proc/$$/fd/1)\n"
                      "{ printf '%s\\n' \"$@\"; echo \"$out\"; } > " + record.string() + ".tmp\n"
                      "mv " + record.string() + ".tmp " + record.string());
    return record;
  }

  void ExpectQuestion(const test::MessageBoxScript::Shown& box, int textId) {
    EXPECT_EQ(box.text(), ClientStrings().Text(textId));
    EXPECT_EQ(box.request.caption, ClientStrings().Text(IDS_UPDATE_CAPTION));
    EXPECT_EQ(box.request.buttons, MessageBoxButtons::OkCancel);
    EXPECT_EQ(box.request.icon, MessageBoxIcon::Question);
    EXPECT_EQ(box.request.owner, window_.get());
  }

  std::filesystem::path clientDir_ = dir_ / "client";
};

TEST_F(UpdateHandOffTest, DecliningTheOptionalUpdateGoesOnSignedInWithNothingReleased) {
  Set("update-available", "1");
  Set("update-argument", "1.5");
  boxes_.Answer(IDCANCEL);
  SignInAndCheckVersion();
  ASSERT_EQ(boxes_.shown().size(), 1u);
  ExpectQuestion(boxes_.shown()[0], IDS_UPDATE_OPTIONAL);

  EXPECT_TRUE(window_->HasEnteredSignedIn());
  EXPECT_TRUE(window_->isVisible());
  EXPECT_TRUE(window_->isEnabled());
  EXPECT_TRUE(window_->Tray().Icon().IsPresent());
  EXPECT_TRUE(window_->KeepAlive().IsActive());
  EXPECT_EQ(SecondStart(), InstanceLock::Result::kHeld);
  EXPECT_TRUE(state_->Log().IsOpen());
  EXPECT_FALSE(exits_.exited());
}

TEST_F(UpdateHandOffTest, DecliningTheMandatoryUpdateEndsTheClientWithoutTrayOrLock) {
  Set("update-available", "1");
  Set("update-mandatory", "1");
  boxes_.Answer(IDCANCEL);
  SignInAndCheckVersion();
  ASSERT_TRUE(test::WaitUntil([&] { return exits_.exited(); }));
  EXPECT_EQ(exits_.codes(), std::vector<int>{0});
  ASSERT_EQ(boxes_.shown().size(), 1u) << "no further message";
  ExpectQuestion(boxes_.shown()[0], IDS_UPDATE_MANDATORY);

  EXPECT_FALSE(window_->HasEnteredSignedIn());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(window_->Tray().Icon().IsPresent());
  EXPECT_EQ(SecondStart(), InstanceLock::Result::kAcquired);
  EXPECT_FALSE(state_->Log().IsOpen());
}

// OK on either question: the lock and the history file are let go, and the
// updater beside the client is started with "-" and the update argument as
// one argument, its output on /dev/null; the client waits hidden.
struct AcceptCase {
  const char* name;
  bool mandatory;
  std::string argument;  // as the reply carried it
  std::string expected;  // the updater's one argument
};

void PrintTo(const AcceptCase& row, std::ostream* os) { *os << row.name; }

class UpdateAcceptTest : public UpdateHandOffTest, public ::testing::WithParamInterface<AcceptCase> {};

TEST_P(UpdateAcceptTest, ReleasesThenStartsTheUpdaterAndWaitsHidden) {
  SignInHoldingTheLock();
  const auto record = InstallRecordingUpdater();
  if (GetParam().mandatory) ForceUpdate(*state_, *window_, GetParam().argument, clientDir_.string());
  else OfferOptionalUpdate(*state_, *window_, GetParam().argument, clientDir_.string());

  ASSERT_EQ(boxes_.shown().size(), 1u);
  ExpectQuestion(boxes_.shown()[0], GetParam().mandatory ? IDS_UPDATE_MANDATORY : IDS_UPDATE_OPTIONAL);
  ASSERT_TRUE(test::PollUntil([&] { return std::filesystem::exists(record); }));
  EXPECT_EQ(test::ReadFile(record), GetParam().expected + "\n/dev/null\n");

  EXPECT_EQ(SecondStart(), InstanceLock::Result::kAcquired);
  EXPECT_FALSE(state_->Log().IsOpen());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(window_->isEnabled());
  EXPECT_FALSE(window_->Tray().Icon().IsPresent());
  EXPECT_FALSE(window_->HasEnteredSignedIn());
  EXPECT_FALSE(exits_.exited()) << "the updater ends the client, not the client itself";
}

INSTANTIATE_TEST_SUITE_P(
    Questions, UpdateAcceptTest,
    ::testing::Values(
        // Blanks and GBK bytes ("更新") go through unquoted and unchanged.
        AcceptCase{"Optional", false, "1.5 \xB8\xFC\xD0\xC2 x", "-1.5 \xB8\xFC\xD0\xC2 x"},
        // The reply's text is a NUL-terminated string once copied.
        AcceptCase{"MandatoryWithANul", true, std::string("2.0\0after", 9), "-2.0"},
        AcceptCase{"EmptyArgument", true, "", "-"}),
    [](const auto& row) { return std::string(row.param.name); });

// Through the version reply, with no updater beside the client: the box
// says so and the client stays hidden and released, with no keep-alive.
TEST_F(UpdateHandOffTest, UpdaterThatCannotStartShowsTheCreateProcessBox) {
  ASSERT_FALSE(std::filesystem::exists(std::filesystem::path(ClientDirectory()) / kUpdaterProgram));
  Set("update-available", "1");
  SignInAndCheckVersion();
  ASSERT_TRUE(test::WaitUntil([&] { return boxes_.shown().size() == 2; }));
  ExpectQuestion(boxes_.shown()[0], IDS_UPDATE_OPTIONAL);
  const auto& failed = boxes_.shown()[1];
  EXPECT_EQ(failed.text(), "Error   on   CreateProcess() ");
  EXPECT_EQ(failed.request.caption, ClientStrings().Text(IDS_MESSAGE_CAPTION));
  EXPECT_EQ(failed.request.buttons, MessageBoxButtons::Ok);
  EXPECT_EQ(failed.request.owner, window_.get());

  EXPECT_FALSE(window_->isVisible());
  EXPECT_FALSE(window_->isEnabled());
  EXPECT_FALSE(window_->KeepAlive().IsActive());
  EXPECT_FALSE(window_->HasEnteredSignedIn());
  EXPECT_EQ(SecondStart(), InstanceLock::Result::kAcquired);
  EXPECT_FALSE(exits_.exited());

  // No client directory known: never an updater of the current directory.
  const auto record = InstallRecordingUpdater();
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(clientDir_);
  EXPECT_FALSE(StartUpdater(window_.get(), "1.5", ""));
  std::filesystem::current_path(previous);
  EXPECT_FALSE(std::filesystem::exists(record));
  EXPECT_EQ(boxes_.shown().back().text(), "Error   on   CreateProcess() ");
}

}  // namespace
}  // namespace yarro
