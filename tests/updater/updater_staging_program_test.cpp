// SPDX-License-Identifier: MIT
// The real updater program, run from a temporary client directory against
// nginx on 127.0.0.1, with archives it must refuse and a stale update
// directory from an earlier run: the stand-in client is never stopped and
// the client directory ends as it began (contents and modes), with nothing
// left in the update or manage directories, no staging and no download.
//
// The updater stops the client processes it finds, so it runs in a process
// namespace of its own with the stand-in, where no other process can be the
// one it stops; without one the test is skipped.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/client_processes.h"
#include "tests/support/directory_listing.h"
#include "tests/support/file_contents.h"
#include "tests/support/nginx_server.h"
#include "tests/support/program_run.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::ReadFile;
using test::WriteFile;

constexpr const char* kClientProgram = "YarroNetBar";
constexpr const char* kUpdaterProgram = "YarroNetbarUpdate";

using test::DirectoryListing;

// Zips the `stage` directory's `items` (stored, not deflated) into `archive`.
void Zip(const fs::path& stage, const std::string& items, const fs::path& archive) {
  ASSERT_EQ(test::RunProgram({"/bin/sh", "-c", "cd \"$0\" && zip -q0r \"$1\" " + items, stage.string(),
                              archive.string()})
                .exitCode,
            0);
}

struct RefusedArchive {
  const char* name;
  // Spoils the published update.zip (made from update/new.dll and root.txt).
  void (*spoil)(const fs::path& archive);
};

void PrintTo(const RefusedArchive& row, std::ostream* out) { *out << row.name; }

const RefusedArchive kRefused[] = {
    {"DamagedEntryData",
     [](const fs::path& archive) {
       std::string bytes = ReadFile(archive);
       const auto at = bytes.find("NEW-LIBRARY");
       ASSERT_NE(at, std::string::npos);
       bytes[at] = 'X';
       WriteFile(archive, bytes);
     }},
    {"EmptyArchive",
     [](const fs::path& archive) { WriteFile(archive, std::string("PK\x05\x06", 4) + std::string(18, '\0')); }},
};

class RefusedArchiveProgramTest : public ::testing::TestWithParam<RefusedArchive> {
 protected:
  void SetUp() override {
    isolation_ = test::IsolationPrefix();
    if (isolation_.empty()) GTEST_SKIP() << "no process namespace here: the updater would stop real processes";

    const fs::path stage = dir_ / "stage";
    WriteFile(stage / "update/new.dll", "NEW-LIBRARY");
    WriteFile(stage / "root.txt", "new root");
    WriteFile(stage / "manage" / kUpdaterProgram, "the next updater\n");
    fs::create_directories(Site());
    Zip(stage, "update root.txt", Site() / "update.zip");
    Zip(stage, "manage", Site() / "manage.zip");
    GetParam().spoil(Site() / "update.zip");

    fs::create_directories(client_);
    fs::copy_file(YARRO_UPDATER_PROGRAM, client_ / kUpdaterProgram);
    test::InstallStandIn(client_, kClientProgram);
    WriteFile(client_ / "root.txt", "old root");
    fs::permissions(client_ / "root.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_directories(client_ / "images");
    WriteFile(client_ / "images/logo.jpg", "old picture");
    // Left by an earlier run: never to be installed.
    WriteFile(client_ / "update/new.dll", "STALE");
    WriteFile(client_ / "update/stale.dll", "STALE");
    WriteFile(client_ / "manage" / kUpdaterProgram, "a stale updater\n");
  }

  fs::path Site() const { return dir_ / "site" / "gateway"; }

  bool StandInRuns() const {
    for (pid_t pid : test::ProcessesIn(client_, kClientProgram)) {
      if (!test::ProcessEnded(pid)) return true;
    }
    return false;
  }

  test::TempDir dir_;
  fs::path client_ = dir_ / "client";
  std::vector<std::string> isolation_;
};

TEST_P(RefusedArchiveProgramTest, TheClientRunsOnAndItsDirectoryIsUnchanged) {
  auto expected = DirectoryListing(client_);
  std::erase_if(expected, [](const auto& item) {
    return item.first.starts_with("update") || item.first.starts_with("manage");
  });

  test::NginxServer server(dir_ / "site");
  ASSERT_TRUE(server.started());
  test::ScopedEnv env{{"YARRO_UPDATE_URL", server.baseUrl()}, {"YARRO_ONLINE", "1"}};
  std::vector<std::string> argv = isolation_;
  argv.insert(argv.end(), {"/bin/sh", "-c", "\"$0\" 600 & \"$1\" - ; wait", (client_ / kClientProgram).string(),
                           (client_ / kUpdaterProgram).string()});
  test::ChildProcess starter(argv);
  ASSERT_TRUE(starter.started());
  ASSERT_TRUE(test::PollUntil([&] { return StandInRuns(); }));

  // Both fetched, refused, and the downloads removed: the flow has ended
  // (its error box waits for the user).
  ASSERT_TRUE(test::PollUntil(
      [&] {
        return ReadFile(server.accessLog()).find("GET /gateway/manage.zip") != std::string::npos &&
               !fs::exists(client_ / "update.zip") && !fs::exists(client_ / "manage.zip");
      },
      60s))
      << ReadFile(server.accessLog());
  // Wide room for a stop that must not come.
  std::this_thread::sleep_for(2s);

  EXPECT_TRUE(StandInRuns()) << "the client was stopped";
  EXPECT_EQ(DirectoryListing(client_), expected);
  EXPECT_FALSE(fs::exists(client_ / "update")) << "the stale update directory is gone, nothing installed";
  EXPECT_FALSE(fs::exists(client_ / "manage"));
  EXPECT_FALSE(fs::exists(client_ / ".update-staging"));
}

INSTANTIATE_TEST_SUITE_P(Archives, RefusedArchiveProgramTest, ::testing::ValuesIn(kRefused),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace yarro
