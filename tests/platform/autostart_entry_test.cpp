// SPDX-License-Identifier: MIT
#include "platform/autostart_entry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

// dir_ is declared first, so it exists when env_ is initialised from its path and XDG_CONFIG_HOME
// points into it for the whole test.
class AutostartEntryTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  test::ScopedEnv env_{{"XDG_CONFIG_HOME", dir_.path().string()}};
};

// Paths with blanks and with the characters an Exec line must escape come
// back as they went in; the entry is a valid desktop entry.
TEST_F(AutostartEntryTest, ExecLineStartsTheProgramWhateverItsPath) {
  // The paths cover a plain path, one with a blank and non-ASCII names, and one with a quote,
  // backticks, a dollar sign, a percent sign and a backslash.
  for (const std::string program : {"/opt/yarro/YarroNetBar", "/home/cafe owner/网吧/YarroNetBar",
                                    "/a\"b/`c`/$HOME/100%/back\\slash/YarroNetBar"}) {
    SCOPED_TRACE(program);
    ASSERT_TRUE(WriteAutostartEntry(program));
    EXPECT_EQ(ReadAutostartProgram(), program);
  }
  EXPECT_EQ(AutostartEntryPath(), (dir_ / "autostart" / "YarroNetbar.desktop").string());
  std::ifstream in(AutostartEntryPath());
  std::stringstream text;
  text << in.rdbuf();
  // rfind with position 0 can only match at the start, so comparing with 0 checks that the file
  // begins with these three lines.
  EXPECT_EQ(text.str().rfind("[Desktop Entry]\nType=Application\nName=YarroNetbar\n", 0), 0u) << text.str();
  // In the file the quote, backticks and dollar sign each carry two backslashes, the backslash
  // becomes four, and the percent sign is doubled.
  EXPECT_NE(text.str().find("Exec=\"/a\\\\\"b/\\\\`c\\\\`/\\\\$HOME/100%%/back\\\\\\\\slash/YarroNetBar\"\n"),
            std::string::npos)
      << text.str();
}

TEST_F(AutostartEntryTest, RemovalTellsWhatHappened) {
  // Removal without an entry reports kNotThere, and after writing one it reports kRemoved.
  EXPECT_EQ(RemoveAutostartEntry(), RemoveResult::kNotThere);
  ASSERT_TRUE(WriteAutostartEntry("/opt/yarro/YarroNetBar"));
  EXPECT_TRUE(AutostartEntryExists());
  EXPECT_EQ(RemoveAutostartEntry(), RemoveResult::kRemoved);
  EXPECT_FALSE(AutostartEntryExists());
}

}  // namespace
}  // namespace yarro
