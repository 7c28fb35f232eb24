// SPDX-License-Identifier: MIT
// YarroNetbarUpdate run as a program from a temporary client directory: it
// takes its paths from its own location and the server from
// YARRO_UPDATE_URL. The server has no archives, so the run ends at the
// failed download and never reaches the step that stops a client.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/nginx_server.h"
#include "tests/support/file_contents.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

using test::ReadFile;

namespace fs = std::filesystem;

TEST(UpdaterProgramTest, FetchesIntoItsOwnDirectoryFromTheConfiguredServer) {
  test::TempDir site;
  test::NginxServer server(site.path());
  ASSERT_TRUE(server.started());
  test::TempDir client;
  fs::copy_file(YARRO_UPDATER_PROGRAM, client / "YarroNetbarUpdate");
  ::setenv("YARRO_UPDATE_URL", server.baseUrl().c_str(), 1);
  ::setenv("YARRO_ONLINE", "1", 1);

  test::ChildProcess updater({(client / "YarroNetbarUpdate").string(), "-", "ignored argument"});
  ASSERT_TRUE(updater.started());
  const bool asked = test::PollUntil([&] {
    return ReadFile(server.accessLog()).find("GET /gateway/update.zip ua=[Update 1.0]") !=
           std::string::npos;
  });
  EXPECT_TRUE(asked) << ReadFile(server.accessLog());
  EXPECT_FALSE(fs::exists(client / "update.zip")) << "a failed fetch leaves nothing behind";
  EXPECT_EQ(ReadFile(server.accessLog()).find("manage.zip"), std::string::npos)
      << "nothing more after the failed download";
  EXPECT_FALSE(updater.HasEnded()) << "the window waits for the user";
  ::unsetenv("YARRO_UPDATE_URL");
  ::unsetenv("YARRO_ONLINE");
}

// With /proc hidden the updater cannot learn where it lies. Paths relative
// to its working directory would fetch and install there; it must do
// nothing at all (it shows a box and waits for it to be closed).
TEST(UpdaterProgramTest, WithoutItsOwnLocationTouchesNothing) {
  const std::vector<std::string> mountNamespace = {"/usr/bin/unshare", "--mount", "--propagation", "private"};
  {
    std::vector<std::string> probe = mountNamespace;
    probe.insert(probe.end(), {"/bin/sh", "-c", "mount -t tmpfs none /proc"});
    if (test::RunProgram(probe).exitCode != 0) GTEST_SKIP() << "no mount namespace to hide /proc in";
  }
  test::TempDir site;
  test::NginxServer server(site.path());
  ASSERT_TRUE(server.started());
  test::TempDir client;
  test::TempDir work;
  fs::copy_file(YARRO_UPDATER_PROGRAM, client / "YarroNetbarUpdate");
  ::setenv("YARRO_UPDATE_URL", server.baseUrl().c_str(), 1);
  ::setenv("YARRO_ONLINE", "1", 1);

  std::vector<std::string> argv = mountNamespace;
  argv.insert(argv.end(), {"/bin/sh", "-c", "mount -t tmpfs none /proc && cd \"$0\" && exec \"$1\"",
                           work.path().string(), (client / "YarroNetbarUpdate").string()});
  test::ChildProcess updater(argv);
  ASSERT_TRUE(updater.started());
  // The flow would begin 500 ms after the window; give it six times that.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_FALSE(updater.HasEnded()) << "the box waits for the user";
  EXPECT_EQ(ReadFile(server.accessLog()), "") << "nothing fetched";
  EXPECT_TRUE(fs::is_empty(work.path()));
  EXPECT_EQ(fs::directory_iterator(client.path())->path().filename(), "YarroNetbarUpdate");
  ::unsetenv("YARRO_UPDATE_URL");
  ::unsetenv("YARRO_ONLINE");
}

}  // namespace
}  // namespace yarro
