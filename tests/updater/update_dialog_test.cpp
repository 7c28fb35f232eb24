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

const fs::perms kReadOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

class UpdateFlowTest : public UpdateFixture {
 protected:
  // Three files to install (a picture among them), one named like the
  // updater, and a patch program that reports where it ran.
  void PublishThreeFiles() {
    Publish("update.zip", {{"update/config.ini", "new config"},
                           {"update/logo.jpg", "picture"},
                           {"update/YARRONETBARUPDATE", "must not be installed"},
                           {"update/patch", "#!/bin/sh\npwd > '" + (client_ / "patch-ran").string() + "'\n"}});
    PublishManage();
  }
};

TEST_F(UpdateFlowTest, AFullUpdateInstallsEveryFileAndOffersTheRunButton) {
  PublishThreeFiles();
  fs::create_directory(client_ / "images");
  test::WriteFile(client_ / "config.ini", "old config");
  fs::permissions(client_ / "config.ini", kReadOnly);
  auto client = StartClient();

  Run();
  EXPECT_EQ(dialog_->state(), State::kDone);
  EXPECT_EQ(Status(), "更新完成,感谢您使用Yarro网吧!");
  EXPECT_EQ(positions_, (std::vector<int>{33, 66, 99, 100}));
  const std::vector<int>& painted = painted_.positions();
  for (const int position : {33, 66, 99}) {
    EXPECT_TRUE(std::ranges::find(painted, position) != painted.end())
        << "the bar is drawn at " << position << " while the files are installed";
  }
  EXPECT_FALSE(RunButton()->isHidden());
  EXPECT_TRUE(CloseButton()->isHidden());

  const int status = client->Wait();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the client was stopped";
  EXPECT_EQ(ReadFile(client_ / "config.ini"), "new config");
  EXPECT_EQ(fs::status(client_ / "config.ini").permissions(), kReadOnly) << "still read-only";
  EXPECT_EQ(ReadFile(client_ / "images/logo.jpg"), "picture");
  EXPECT_FALSE(fs::exists(client_ / "logo.jpg"));
  EXPECT_FALSE(fs::exists(client_ / "YARRONETBARUPDATE"));
  EXPECT_TRUE(fs::exists(client_ / "manage/YarroNetbarUpdate"));
  EXPECT_FALSE(fs::exists(client_ / "update.zip"));
  EXPECT_FALSE(fs::exists(client_ / "manage.zip"));
  ASSERT_TRUE(test::PollUntil([&] { return fs::exists(client_ / "patch-ran"); }));
  EXPECT_EQ(ReadFile(client_ / "patch-ran"), (client_ / "update").string() + "\n")
      << "patch runs in the update directory";
}

TEST_F(UpdateFlowTest, TheRunButtonStartsTheClientAndTheHelperAndRemovesTheUpdateDirectory) {
  PublishThreeFiles();
  for (const std::string& program : {settings_.client_program, settings_.helper_program}) {
    test::WriteScript(client_ / program, "pwd > '" + (client_ / (program + ".ran")).string() + "'");
  }
  Run();
  ASSERT_EQ(dialog_->state(), State::kDone);

  RunButton()->click();
  EXPECT_EQ(dialog_->result(), QDialog::Accepted);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_FALSE(fs::exists(client_ / "update"));
  for (const std::string& program : {settings_.client_program, settings_.helper_program}) {
    const auto report = client_ / (program + ".ran");
    ASSERT_TRUE(test::PollUntil([&] { return fs::exists(report) && fs::file_size(report) > 0; }))
        << program;
    EXPECT_EQ(ReadFile(report), client_.path().string() + "\n");
  }
}

TEST_F(UpdateFlowTest, OnlyTheFirstOfTwoClientsIsStopped) {
  PublishThreeFiles();
  auto first = StartClient();
  auto second = StartClient();
  Run();
  ASSERT_EQ(dialog_->state(), State::kDone);
  ASSERT_TRUE(test::PollUntil([&] { return first->HasEnded() || second->HasEnded(); }));
  EXPECT_NE(first->HasEnded(), second->HasEnded());
}

TEST_F(UpdateFlowTest, ManyFilesLeaveTheBarEmptyUntilItJumpsToTheEnd) {
  ArchiveFiles files;
  for (int i = 0; i < 150; ++i) files["update/file" + std::to_string(i)] = "x";
  Publish("update.zip", files);
  PublishManage();
  settings_.file_pause = std::chrono::milliseconds(0);
  Run();
  ASSERT_EQ(dialog_->state(), State::kDone);
  std::vector<int> expected(150, 0);
  expected.push_back(100);
  EXPECT_EQ(positions_, expected);
  EXPECT_TRUE(fs::exists(client_ / "file149"));
}

TEST_F(UpdateFlowTest, NothingToInstallShowsTheBoxAndEndsTheProcess) {
  Publish("update.zip", {{"root.txt", "lands in the client directory"}});
  PublishManage();
  Run();
  EXPECT_EQ(dialog_->state(), State::kAborted);
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text(), "In YarroNetbarUpdate this directory, having not found any needed files!");
  EXPECT_EQ(exit_code_, 0);
  EXPECT_TRUE(fs::exists(client_ / "root.txt"));
}

// The client must survive every way the archives can fail to arrive: both
// are fetched and opened before it is stopped.
struct DownloadFailureCase {
  const char* name;
  bool update_published;
  std::string damaged_manage;  // published in place of manage.zip when not empty
  bool server_down;
};

void PrintTo(const DownloadFailureCase& c, std::ostream* os) { *os << c.name; }

class DownloadFailureTest : public UpdateFlowTest,
                            public ::testing::WithParamInterface<DownloadFailureCase> {};

TEST_P(DownloadFailureTest, LeavesTheClientRunningAndNothingInstalled) {
  const DownloadFailureCase& c = GetParam();
  if (c.update_published) PublishThreeFiles();
  if (!c.damaged_manage.empty()) PublishBytes("manage.zip", c.damaged_manage);
  if (c.server_down) settings_.base_url = "http://127.0.0.1:" + std::to_string(test::FreeLoopbackPort());
  auto client = StartClient();

  Run();
  EXPECT_EQ(dialog_->state(), State::kDownloadFailed);
  EXPECT_EQ(Status(), "下载升级包失败!");
  EXPECT_TRUE(RunButton()->isHidden());
  EXPECT_TRUE(CloseButton()->isHidden());
  EXPECT_FALSE(client->HasEnded());
  EXPECT_FALSE(fs::exists(client_ / "update"));
  EXPECT_FALSE(fs::exists(client_ / "manage"));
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

// An archive whose directory reads well but whose data is damaged passes the
// check and fails while it is unpacked: the error is caught at the timer's
// edge and shown, and the window stays without a button.
TEST_F(UpdateFlowTest, AnArchiveThatFailsToUnpackIsShownAndStopsTheFlow) {
  Publish("update.zip", {{"update/data.bin", "CONTENT-TO-DAMAGE"}});
  std::string bytes = ReadFile(site_ / "gateway/update.zip");
  const auto at = bytes.find("CONTENT-TO-DAMAGE");
  ASSERT_NE(at, std::string::npos) << "stored, not deflated";
  bytes[at] = 'X';
  PublishBytes("update.zip", bytes);
  PublishManage();

  Run();
  EXPECT_EQ(dialog_->state(), State::kArchiveError);
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_TRUE(boxes_.shown()[0].text().contains("update.zip"));
  EXPECT_TRUE(RunButton()->isHidden());
  EXPECT_TRUE(CloseButton()->isHidden());
}

}  // namespace
}  // namespace yarro
