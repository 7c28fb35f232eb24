// SPDX-License-Identifier: MIT
#include "updater/updater_about_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "platform/ui/dialog_template.h"
#include "platform/ui/window_messages.h"

namespace yarro {
namespace {

TEST(UpdaterAboutBoxTest, ShowsTheVersionAndClosesOnOk) {
  QString caption;
  QStringList texts;
  // ShowUpdaterAboutBox blocks in its own modal loop, so the inspection is queued with a
  // zero-delay timer that fires once that loop runs. It records the caption and every label's
  // text, then clicks OK to end the loop.
  QTimer::singleShot(0, [&] {
    QWidget* box = QApplication::activeModalWidget();
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    for (const QLabel* label : box->findChildren<QLabel*>()) texts << label->text();
    ControlById<QPushButton>(box, IDOK)->click();
  });
  // This call returns only after the queued click has closed the box, so caption and texts are
  // filled before the checks below.
  ShowUpdaterAboutBox(nullptr);
  EXPECT_EQ(caption, "关于 YarroNetbarUpdate");
  EXPECT_TRUE(texts.contains("YarroNetbarUpdate 1.0 版"));
}

}  // namespace
}  // namespace yarro
