// SPDX-License-Identifier: MIT
// YarroNetbarUpdate run as a program from a temporary client directory: it
// takes its paths from its own location and the server from
// YARRO_UPDATE_URL. The server has no archives, so the run ends at the
// failed download and never reaches the step that stops a client.
#include <gtest/gtest.h>


#include "tests/support/child_process.h"
#include "tests/support/nginx_server.h"
#include "tests/support/file_contents.h"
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
  ::setenv("YARRO_UPDATE_URL", server.base_url().c_str(), 1);
  ::setenv("YARRO_ONLINE", "1", 1);

  test::ChildProcess updater({(client / "YarroNetbarUpdate").string(), "-", "ignored argument"});
  ASSERT_TRUE(updater.started());
  const bool asked = test::PollUntil([&] {
    return ReadFile(server.access_log()).find("GET /gateway/update.zip ua=[Update 1.0]") !=
           std::string::npos;
  });
  EXPECT_TRUE(asked) << ReadFile(server.access_log());
  EXPECT_TRUE(fs::exists(client / "update.zip"));
  EXPECT_EQ(ReadFile(server.access_log()).find("manage.zip"), std::string::npos)
      << "nothing more after the failed download";
  EXPECT_FALSE(updater.HasEnded()) << "the window waits for the user";
  ::unsetenv("YARRO_UPDATE_URL");
  ::unsetenv("YARRO_ONLINE");
}

}  // namespace
}  // namespace yarro
