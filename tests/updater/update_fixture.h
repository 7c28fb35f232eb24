// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QPushButton>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/dialog_template.h"
#include "platform/ui/exit_hook.h"
#include "resources/updater/updater_resources.h"
#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/message_box_script.h"
#include "tests/support/nginx_server.h"
#include "tests/support/qt_wait.h"
#include "tests/support/temp_dir.h"
#include "updater/gradient_progress_bar.h"
#include "updater/update_dialog.h"

namespace yarro::test {

namespace fs = std::filesystem;

// Files of an archive: stored path -> content. A content starting with
// "#!" is made executable.
using ArchiveFiles = std::map<std::string, std::string>;

// The positions at which a progress bar was painted.
class PaintedPositions : public QObject {
 public:
  void Watch(GradientProgressBar* bar) {
    bar_ = bar;
    bar->installEventFilter(this);
  }
  const std::vector<int>& positions() const { return positions_; }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) positions_.push_back(bar_->pos());
    return false;
  }

 private:
  GradientProgressBar* bar_ = nullptr;
  std::vector<int> positions_;
};

// A temporary client directory, an update server on loopback serving
// /gateway/update.zip and /gateway/manage.zip, and the updater's window run
// against them with a stand-in client name nobody else uses.
class UpdateFixture : public ::testing::Test {
 protected:
  UpdateFixture() : server_(site_.path()) {
    ::setenv("YARRO_ONLINE", "1", 1);
    settings_.clientDirectory = client_.path();
    settings_.baseUrl = server_.baseUrl();
    settings_.clientProgram = UniqueProgramName("YarroNetBar");
    previousExitHook_ = SetExitHook([this](int code) { exitCode_ = code; });
  }
  ~UpdateFixture() override {
    SetExitHook(std::move(previousExitHook_));
    ::unsetenv("YARRO_ONLINE");
  }

  void SetUp() override { ASSERT_TRUE(server_.started()); }

  // Zips `files` (with the zip tool, which keeps Unix modes) into the site.
  void Publish(const std::string& archive, const ArchiveFiles& files) {
    TempDir staging;
    for (const auto& [name, content] : files) {
      WriteFile(staging / name, content);
      if (content.starts_with("#!")) fs::permissions(staging / name, fs::perms::owner_all, fs::perm_options::add);
    }
    const auto target = site_ / "gateway" / archive;
    fs::create_directories(target.parent_path());
    ChildProcess zip({"/bin/sh", "-c", "cd '" + staging.path().string() + "' && zip -qr '" +
                                           target.string() + "' ."});
    ASSERT_EQ(zip.Wait(), 0);
  }
  void PublishBytes(const std::string& archive, const std::string& bytes) {
    WriteFile(site_ / "gateway" / archive, bytes);
  }

  // An archive with a manage directory holding the updater's replacement.
  void PublishManage() { Publish("manage.zip", {{"manage/YarroNetbarUpdate", "#!/bin/sh\n# new updater\n"}}); }

  // A running stand-in for the client, under the name the flow stops.
  std::unique_ptr<ChildProcess> StartClient() {
    const auto program = client_ / settings_.clientProgram;
    if (!fs::exists(program)) InstallStandIn(client_.path(), settings_.clientProgram);
    auto client = std::make_unique<ChildProcess>(std::vector<std::string>{program.string(), "120"});
    EXPECT_TRUE(client->started());
    return client;
  }

  // Makes the window, records the bar's positions and runs timer 1 to an
  // end state.
  UpdateDialog& Run() {
    dialog_ = std::make_unique<UpdateDialog>(settings_);
    QObject::connect(dialog_->progressBar(), &GradientProgressBar::positionChanged,
                     [this](int position) { positions_.push_back(position); });
    painted_.Watch(dialog_->progressBar());
    dialog_->show();
    const bool ended = WaitUntil([this] {
      return dialog_->state() != UpdateDialog::State::kWaiting &&
             dialog_->state() != UpdateDialog::State::kInstalling;
    });
    EXPECT_TRUE(ended);
    return *dialog_;
  }

  QString Status() const { return ControlById<QLabel>(dialog_.get(), IDC_STATUS)->text(); }
  QPushButton* RunButton() const { return ControlById<QPushButton>(dialog_.get(), IDC_RUN_CLIENT); }
  QPushButton* CloseButton() const { return ControlById<QPushButton>(dialog_.get(), IDC_CLOSE); }

  // What the client directory holds, as relative paths.
  std::vector<std::string> ClientFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(client_.path())) {
      names.push_back(fs::relative(entry.path(), client_.path()).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir site_;
  TempDir client_;
  NginxServer server_;
  UpdateSettings settings_;
  MessageBoxScript boxes_;
  std::unique_ptr<UpdateDialog> dialog_;
  std::vector<int> positions_;
  PaintedPositions painted_;
  std::optional<int> exitCode_;
  ExitHook previousExitHook_;
};

}  // namespace yarro::test
