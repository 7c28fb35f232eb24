// SPDX-License-Identifier: MIT
// yarro-gallery run as a program.
#include <gtest/gtest.h>

#include <QImage>
#include <sys/wait.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

namespace yarro {
namespace {

int RunGallery(std::vector<std::string> argv) {
  test::ChildProcess gallery(std::move(argv));
  if (!gallery.started()) return -1;
  const int status = gallery.Wait();
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QImage Load(const test::TempDir& dir, const std::string& name) {
  return QImage(QString::fromStdString((dir / "shots" / name).string()));
}

TEST(YarroGallery, GrabWritesEveryStateAndTheAnchoredWindowAtTwoSizes) {
  test::TempDir dir;
  ASSERT_EQ(RunGallery({YARRO_GALLERY, "--grab", (dir / "shots").string()}), 0);

  for (const char* state : {"normal", "hover", "pressed", "focused", "disabled"}) {
    EXPECT_EQ(Load(dir, std::string("button_") + state + ".png").size(), QSize(100, 34)) << state;
  }
  for (int picture = 151; picture <= 158; ++picture) {
    EXPECT_FALSE(Load(dir, "checkbox_" + std::to_string(picture) + ".png").isNull()) << picture;
  }
  EXPECT_FALSE(Load(dir, "edit.png").isNull());

  // The back button (26 pixels high) keeps 6 pixels from the bottom right
  // corner at both sizes: its right outline is at x = width - 7, and
  // y = height - 19 is halfway down it.
  const QRgb outline = qRgb(0x54, 0x78, 0xBA);
  const QImage small = Load(dir, "anchored_400x300.png");
  ASSERT_EQ(small.size(), QSize(400, 300));
  EXPECT_EQ(small.pixel(393, 281), outline);
  const QImage large = Load(dir, "anchored_640x480.png");
  ASSERT_EQ(large.size(), QSize(640, 480));
  EXPECT_EQ(large.pixel(633, 461), outline);
}

TEST(YarroGallery, BadCommandLineIsRefused) { EXPECT_EQ(RunGallery({YARRO_GALLERY, "--grab"}), 2); }

}  // namespace
}  // namespace yarro
