// SPDX-License-Identifier: MIT
// yarro-gallery run as a program.
#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <filesystem>
#include <sys/wait.h>

#include "tests/support/child_process.h"
#include "tests/support/scoped_env.h"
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

// Pixels of text in `area`: darker than mid-grey. A web pane whose page
// never loaded, or was shot before its first frame, is blank there.
int DarkPixels(const QImage& image, const QRect& area) {
  int dark = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
  }
  return dark;
}

// Pixels of the popup's link text: blue RGB(0,0,255) or close to it.
int LinkBluePixels(const QImage& image) {
  int blue = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      blue += qBlue(pixel) > 200 && qRed(pixel) < 80 && qGreen(pixel) < 80 ? 1 : 0;
    }
  }
  return blue;
}

// The gallery's own run: the caller's settings store, configuration and
// runtime directories point at a temporary directory.
class YarroGallery : public ::testing::Test {
 protected:
  test::TempDir dir_;
  test::ScopedEnv env_{{"YARRO_HOME", (dir_ / "home").string()},
                       {"XDG_CONFIG_HOME", (dir_ / "config").string()},
                       {"XDG_RUNTIME_DIR", dir_.path().string()}};
};

TEST_F(YarroGallery, GrabWritesEveryStateAndTheAnchoredWindowAtTwoSizes) {
  ASSERT_EQ(RunGallery({YARRO_GALLERY, "--grab", (dir_ / "shots").string()}), 0);

  for (const char* state : {"normal", "hover", "pressed", "focused", "disabled"}) {
    EXPECT_EQ(Load(dir_, std::string("button_") + state + ".png").size(), QSize(100, 34)) << state;
  }
  for (int picture = 151; picture <= 158; ++picture) {
    EXPECT_FALSE(Load(dir_, "checkbox_" + std::to_string(picture) + ".png").isNull()) << picture;
  }
  EXPECT_FALSE(Load(dir_, "edit.png").isNull());

  // The back button (26 pixels high) keeps 6 pixels from the bottom right
  // corner at both sizes: its right outline is at x = width - 7, and
  // y = height - 19 is halfway down it.
  const QRgb outline = qRgb(0x54, 0x78, 0xBA);
  const QImage small = Load(dir_, "anchored_400x300.png");
  ASSERT_EQ(small.size(), QSize(400, 300));
  EXPECT_EQ(small.pixel(393, 281), outline);
  const QImage large = Load(dir_, "anchored_640x480.png");
  ASSERT_EQ(large.size(), QSize(640, 480));
  EXPECT_EQ(large.pixel(633, 461), outline);
}

TEST_F(YarroGallery, GrabWritesTheClientWindowsWithTheirPagesLoaded) {
  ASSERT_EQ(RunGallery({YARRO_GALLERY, "--grab", (dir_ / "shots").string()}), 0);

  // The sign-in dialog is its picture's 620 x 420 pixels; its notice pane
  // (x 264 to 609, y 69 to 408) shows the local notice page's text.
  const QImage signIn = Load(dir_, "sign_in.png");
  ASSERT_EQ(signIn.size(), QSize(620, 420));
  EXPECT_GT(DarkPixels(signIn, QRect(QPoint(270, 75), QPoint(600, 400))), 200);

  // The signed-in window's fixed 750 x 600: the portal page's text below
  // the menu bar.
  const QImage window = Load(dir_, "main_window.png");
  ASSERT_EQ(window.size(), QSize(750, 600));
  EXPECT_GT(DarkPixels(window, QRect(QPoint(0, 30), QPoint(749, 599))), 200);

  // The about dialog is its picture's 420 x 240 pixels.
  EXPECT_EQ(Load(dir_, "about.png").size(), QSize(420, 240));
  for (const char* name : {"lock.png", "options.png", "change_password.png"}) {
    EXPECT_FALSE(Load(dir_, name).isNull()) << name;
  }

  // The system-message popups (300 x 210): the blue link line shows only
  // with a link.
  const QImage withLink = Load(dir_, "popup_link.png");
  const QImage noLink = Load(dir_, "popup_no_link.png");
  ASSERT_EQ(withLink.size(), QSize(300, 210));
  ASSERT_EQ(noLink.size(), QSize(300, 210));
  EXPECT_GT(LinkBluePixels(withLink), 50);
  EXPECT_EQ(LinkBluePixels(noLink), 0);

  // The history page at its place in the signed-in window: the list over
  // the detail line, which stands on RGB(140,169,229) from the middle down.
  const QImage history = Load(dir_, "history_page.png");
  ASSERT_EQ(history.size(), QSize(750, 575));
  EXPECT_EQ(history.pixel(600, 575 / 2 + 10), qRgb(140, 169, 229));
  EXPECT_GT(DarkPixels(history, QRect(QPoint(0, 0), QPoint(749, 100))), 500);

  // The gallery's sign-in settings are its own: the caller's store stays
  // untouched.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "home"));
}

TEST_F(YarroGallery, BadCommandLineIsRefused) { EXPECT_EQ(RunGallery({YARRO_GALLERY, "--grab"}), 2); }

}  // namespace
}  // namespace yarro
