// SPDX-License-Identifier: MIT
#include "updater/archive_check.h"

#include <gtest/gtest.h>


#include "tests/support/child_process.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

using test::WriteFile;

namespace fs = std::filesystem;

TEST(ArchiveOpensTest, TellsAnArchiveFromWhatIsNot) {
  test::TempDir dir;
  WriteFile(dir / "file.txt", "content");
  // Builds a real archive with the system zip tool, using -j so the entry is stored without its
  // directory. A non-zero exit stops the test before any check.
  test::ChildProcess zip({"/usr/bin/zip", "-qj", (dir / "good.zip").string(), (dir / "file.txt").string()});
  ASSERT_EQ(zip.Wait(), 0);
  // An empty file and an HTML body stand for what a failed download can leave under a .zip name.
  WriteFile(dir / "empty.zip", "");
  WriteFile(dir / "text.zip", "<html>an error page</html>");

  EXPECT_TRUE(ArchiveOpens(dir / "good.zip"));
  EXPECT_FALSE(ArchiveOpens(dir / "empty.zip"));
  EXPECT_FALSE(ArchiveOpens(dir / "text.zip"));
  // A path with nothing at it reports false, just as an unreadable archive does.
  EXPECT_FALSE(ArchiveOpens(dir / "absent.zip"));
}

}  // namespace
}  // namespace yarro
