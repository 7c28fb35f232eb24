// SPDX-License-Identifier: MIT
// The whole update run against a real HTTP server on loopback, in a
// temporary client directory, offscreen.
#include <algorithm>

#include "tests/updater/update_fixture.h"

namespace yarro {
namespace {

using test::ArchiveFiles;
using test::ReadFile;
using test::UpdateFixture;
using State = UpdateDialog::State;
namespace fs = std::filesystem;

// Read-only for everyone; an installed file must keep this mode after it is overwritten.
const fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

class UpdateFlowTest : public UpdateFixture {
 protected:
  // Three files to install (a picture among them), one named like the
  // updater, and a patch program that reports where it ran.
  void PublishThreeFiles() {
    // Entries under update/ are installed. YARRONETBARUPDATE must be skipped. The patch script
    // writes its working directory to patch-ran in the client directory.
    Publish("update.zip", {{"update/config.ini", "new config"},
                           {"update/logo.jpg", "picture"},
                           {"update/YARRONETBARUPDATE", "must not be installed"},
                           {"update/patch", "#!/bin/sh\npwd > '" + (client_ / "patch-ran").string() + "'\n"}});
    PublishManage();
  }
};

TEST_F(UpdateFlowTest, AFullUpdateInstallsEveryFileAndOffersTheRunButton) {
  PublishThreeFiles();
  // images/ exists beforehand, and config.ini is made read-only so the install must overwrite a
  // protected file.
  fs::create_directory(client_ / "images");
  test::WriteFile(client_ / "config.ini", "old config");
  fs::permissions(client_ / "config.ini", kReadOnly);
  auto client = StartClient();

  Run();
  EXPECT_EQ(dialog_->state(), State::kDone);
  EXPECT_EQ(Status(), "更新完成,感谢您使用Yarro网吧!");
  // Three files share the bar at 100 / 3 = 33 each, giving 33, 66 and 99, then 100 at the end.
  EXPECT_EQ(positions_, (std::vector<int>{33, 66, 99, 100}));
  // painted_ records the positions the bar actually drew, so each step was shown and not only set.
  const std::vector<int>& painted = painted_.positions();
  for (const int position : {33, 66, 99}) {
    EXPECT_TRUE(std::ranges::find(painted, position) != painted.end())
        << "the bar is drawn at " << position << " while the files are installed";
  }
  EXPECT_FALSE(RunButton()->isHidden());
  EXPECT_TRUE(CloseButton()->isHidden());

  const int status = client->Wait();
  // The client must end by SIGTERM, not exit by itself.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "the client was asked to stop";
  EXPECT_EQ(ReadFile(client_ / "config.ini"), "new config");
  EXPECT_EQ(fs::status(client_ / "config.ini").permissions(), kReadOnly) << "still read-only";
  // The picture goes to images/ and not to the client root.
  EXPECT_EQ(ReadFile(client_ / "images/logo.jpg"), "picture");
  EXPECT_FALSE(fs::exists(client_ / "logo.jpg"));
  EXPECT_FALSE(fs::exists(client_ / "YARRONETBARUPDATE"));
  // The manage archive's program lands under manage/, and both downloaded archives are removed
  // afterwards.
  EXPECT_TRUE(fs::exists(client_ / "manage/YarroNetbarUpdate"));
  EXPECT_FALSE(fs::exists(client_ / "update.zip"));
  EXPECT_FALSE(fs::exists(client_ / "manage.zip"));
  // The patch runs on its own, so the test polls until its report appears.
  ASSERT_TRUE(test::PollUntil([&] { return fs::exists(client_ / "patch-ran"); }));
  EXPECT_EQ(ReadFile(client_ / "patch-ran"), (client_ / "update").string() + "\n")
      << "patch runs in the update directory";
}

TEST_F(UpdateFlowTest, TheRunButtonStartsTheClientAndTheHelperAndRemovesTheUpdateDirectory) {
  PublishThreeFiles();
  for (const std::string& program : {settings_.clientProgram, settings_.helperProgram}) {
    // Both programs are scripts that write their working directory to <name>.ran.
    test::WriteScript(client_ / program, "pwd > '" + (client_ / (program + ".ran")).string() + "'");
  }
  Run();
  ASSERT_EQ(dialog_->state(), State::kDone);

  RunButton()->click();
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_FALSE(fs::exists(client_ / "update"));
  for (const std::string& program : {settings_.clientProgram, settings_.helperProgram}) {
    const auto report = client_ / (program + ".ran");
    // Waits for a non-empty report, because the file can exist before pwd's output is in it.
    ASSERT_TRUE(test::PollUntil([&] { return fs::exists(report) && fs::file_size(report) > 0; }))
        << program;
    EXPECT_EQ(ReadFile(report), client_.path().string() + "\n");
  }
}

// Stopping waits for the clients to end, so both are gone before anything
// is installed.
TEST_F(UpdateFlowTest, EveryClientOfTheDirectoryIsStoppedBeforeInstalling) {
  PublishThreeFiles();
  auto first = StartClient();
  auto second = StartClient();
  Run();
  ASSERT_EQ(dialog_->state(), State::kDone);
  EXPECT_TRUE(first->HasEnded());
  EXPECT_TRUE(second->HasEnded());
}

TEST_F(UpdateFlowTest, ManyFilesLeaveTheBarEmptyUntilItJumpsToTheEnd) {
  ArchiveFiles files;
  // With 150 files, 100 / 150 truncates to 0 per file, so every step leaves the bar at 0 and only
  // the final 100 moves it.
  for (int i = 0; i < 150; ++i) files["update/file" + std::to_string(i)] = "x";
  Publish("update.zip", files);
  PublishManage();
  // No pause between files, so installing 150 files stays quick.
  settings_.filePause = std::chrono::milliseconds(0);
  Run();
  ASSERT_EQ(dialog_->state(), State::kDone);
  std::vector<int> expected(150, 0);
  expected.push_back(100);
  EXPECT_EQ(positions_, expected);
  EXPECT_TRUE(fs::exists(client_ / "file149"));
}

TEST_F(UpdateFlowTest, NothingToInstallShowsTheBoxAndEndsTheProcess) {
  // The only entry lies outside update/, so nothing needs installing. It is still unpacked into
  // the client directory, and the process ends with exit code 0.
  Publish("update.zip", {{"root.txt", "lands in the client directory"}});
  PublishManage();
  Run();
  EXPECT_EQ(dialog_->state(), State::kAborted);
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text(), "In YarroNetbarUpdate this directory, having not found any needed files!");
  EXPECT_EQ(exitCode_, 0);
  EXPECT_TRUE(fs::exists(client_ / "root.txt"));
}

// The client must survive every way the archives can fail to arrive: both
// are fetched and opened before it is stopped.
struct DownloadFailureCase {
  const char* name;
  bool updatePublished;
  std::string damagedManage;  // published in place of manage.zip when not empty
  // Points baseUrl at a loopback port with no listener.
  bool serverDown;
};

void PrintTo(const DownloadFailureCase& c, std::ostream* os) { *os << c.name; }

class DownloadFailureTest : public UpdateFlowTest,
                            public ::testing::WithParamInterface<DownloadFailureCase> {};

TEST_P(DownloadFailureTest, LeavesTheClientRunningAndNothingInstalled) {
  const DownloadFailureCase& c = GetParam();
  if (c.updatePublished) PublishThreeFiles();
  // Damaged bytes replace manage.zip, while update.zip stays published, so only the manage archive
  // fails.
  if (!c.damagedManage.empty()) PublishBytes("manage.zip", c.damagedManage);
  if (c.serverDown) settings_.baseUrl = "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort());
  auto client = StartClient();

  Run();
  EXPECT_EQ(dialog_->state(), State::kDownloadFailed);
  EXPECT_EQ(Status(), "下载升级包失败!");
  EXPECT_TRUE(RunButton()->isHidden());
  EXPECT_TRUE(CloseButton()->isHidden());
  EXPECT_FALSE(client->HasEnded());
  EXPECT_FALSE(fs::exists(client_ / "update"));
  EXPECT_FALSE(fs::exists(client_ / "manage"));
  EXPECT_FALSE(fs::exists(client_ / "update.zip")) << "no partial download left";
  EXPECT_FALSE(fs::exists(client_ / "manage.zip"));
  EXPECT_FALSE(fs::exists(StagingDirectory(client_.path())));
}

INSTANTIATE_TEST_SUITE_P(
    Archives, DownloadFailureTest,
    ::testing::Values(DownloadFailureCase{"UpdateMissing", false, "", false},
                      DownloadFailureCase{"ServerUnreachable", true, "", true},
                      DownloadFailureCase{"ManageNotAnArchive", true, "this is not a zip archive", false},
                      DownloadFailureCase{"ManageTruncated", true, std::string("PK\x05\x06", 4) + "short", false}),
    [](const ::testing::TestParamInfo<DownloadFailureCase>& row) { return std::string(row.param.name); });

TEST_F(UpdateFlowTest, OfflineShowsTheCloseButtonAndTouchesNothing) {
  PublishThreeFiles();
  ::setenv("YARRO_ONLINE", "0", 1);
  auto client = StartClient();
  // A snapshot of the client's files, compared after the run to show nothing changed.
  const auto before = ClientFiles();

  Run();
  EXPECT_EQ(dialog_->state(), State::kOffline);
  EXPECT_EQ(Status(), "计算机没有连接到Internet,请检查后重试!");
  EXPECT_FALSE(CloseButton()->isHidden());
  EXPECT_TRUE(RunButton()->isHidden());
  EXPECT_FALSE(client->HasEnded());
  EXPECT_EQ(ClientFiles(), before);

  CloseButton()->click();
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
}

// An archive whose directory reads well but whose data is damaged fails
// while it is staged, before the client is touched: the client runs on,
// nothing is installed (the stale update directory of an earlier run
// neither), and the box names the archive and the cause in the user's
// words.
TEST_F(UpdateFlowTest, AnArchiveThatFailsToUnpackLeavesTheClientRunningAndNothingInstalled) {
  Publish("update.zip", {{"update/data.bin", "CONTENT-TO-DAMAGE"}, {"root.txt", "new root"}});
  // The entry is stored uncompressed, so its bytes appear as written. Changing one of them keeps
  // the archive's directory readable but breaks its checksum.
  std::string bytes = ReadFile(site_ / "gateway/update.zip");
  const auto at = bytes.find("CONTENT-TO-DAMAGE");
  ASSERT_NE(at, std::string::npos) << "stored, not deflated";
  bytes[at] = 'X';
  PublishBytes("update.zip", bytes);
  PublishManage();
  // A leftover from an earlier run, which must be removed and not installed.
  test::WriteFile(client_ / "update/stale.dll", "from an earlier run");
  test::WriteFile(client_ / "root.txt", "old root");
  auto client = StartClient();

  Run();
  EXPECT_EQ(dialog_->state(), State::kDownloadFailed);
  EXPECT_EQ(Status(), "下载升级包失败!");
  ASSERT_EQ(boxes_.shown().size(), 1u);
  // The box names the archive and the cause on a second line under the general failure message.
  EXPECT_EQ(boxes_.shown()[0].text(), "升级包解压失败,请稍后重试!\nupdate.zip: 校验和不符");
  EXPECT_TRUE(RunButton()->isHidden());
  EXPECT_TRUE(CloseButton()->isHidden());
  EXPECT_FALSE(client->HasEnded());
  EXPECT_EQ(ReadFile(client_ / "root.txt"), "old root");
  EXPECT_FALSE(fs::exists(client_ / "stale.dll"));
  EXPECT_FALSE(fs::exists(client_ / "update"));
  EXPECT_FALSE(fs::exists(client_ / "manage"));
  EXPECT_FALSE(fs::exists(client_ / "update.zip"));
  EXPECT_FALSE(fs::exists(client_ / "manage.zip"));
  EXPECT_FALSE(fs::exists(StagingDirectory(client_.path())));
}

// Files left in the update directory by an earlier run are never installed:
// only what this update's archive brings is.
TEST_F(UpdateFlowTest, AStaleUpdateDirectoryIsNotInstalled) {
  PublishThreeFiles();
  test::WriteFile(client_ / "update/stale.dll", "from an earlier run");
  Run();
  ASSERT_EQ(dialog_->state(), State::kDone);
  EXPECT_FALSE(fs::exists(client_ / "stale.dll"));
  EXPECT_FALSE(fs::exists(client_ / "update/stale.dll"));
  EXPECT_EQ(ReadFile(client_ / "config.ini"), "new config");
  EXPECT_FALSE(fs::exists(StagingDirectory(client_.path())));
}

// An archive that is a valid zip with nothing in it is no update.
TEST_F(UpdateFlowTest, AnEmptyArchiveIsRefusedBeforeTheClientIsStopped) {
  // 4 + 18 = 22 bytes that open as an archive but hold no entries.
  PublishBytes("update.zip", std::string("PK\x05\x06", 4) + std::string(18, '\0'));
  PublishManage();
  auto client = StartClient();
  Run();
  EXPECT_EQ(dialog_->state(), State::kDownloadFailed);
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text(), "升级包解压失败,请稍后重试!\nupdate.zip: 升级包中没有文件");
  // The empty archive is refused while staging, so the client is never stopped.
  EXPECT_FALSE(client->HasEnded());
  EXPECT_FALSE(fs::exists(client_ / "update"));
  EXPECT_FALSE(fs::exists(client_ / "manage"));
}

}  // namespace
}  // namespace yarro
