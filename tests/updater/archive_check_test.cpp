// SPDX-License-Identifier: MIT
#include "updater/archive_check.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ArchiveOpensTest, TellsAnArchiveFromWhatIsNot) {
  test::TempDir dir;
  WriteFile(dir / "file.txt", "content");
  test::ChildProcess zip({"/usr/bin/zip", "-qj", (dir / "good.zip").string(), (dir / "file.txt").string()});
  ASSERT_EQ(zip.Wait(), 0);
  WriteFile(dir / "empty.zip", "");
  WriteFile(dir / "text.zip", "<html>an error page</html>");

  EXPECT_TRUE(ArchiveOpens(dir / "good.zip"));
  EXPECT_FALSE(ArchiveOpens(dir / "empty.zip"));
  EXPECT_FALSE(ArchiveOpens(dir / "text.zip"));
  EXPECT_FALSE(ArchiveOpens(dir / "absent.zip"));
}

}  // namespace
}  // namespace yarro
