// SPDX-License-Identifier: MIT
#include "platform/ui/menu_template.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace yarro {
namespace {

// Id 0 marks rows that carry no command: the separator with empty text and the nested pop-up under
// the second menu.
const MenuTemplate kMenu{
    1,
    {
        {0, "文件(&F)", {{10, "打开(&O)"}, {0, ""}, {11, "退出(&X)"}}},
        {0, "帮助(&H)", {{0, "更多", {{20, "关于(&A)..."}}}}},
    }};

TEST(MenuTemplate, BuildsTheBarAndFindsEveryCommandById) {
  QMenuBar bar;
  std::vector<int> chosen;
  // The callback receives the id of each command that is triggered.
  BuildMenuBar(&bar, kMenu, [&](int id) { chosen.push_back(id); });
  ASSERT_EQ(bar.actions().size(), 2);
  EXPECT_EQ(bar.actions()[0]->text(), QString::fromUtf8("文件(&F)"));
  ASSERT_EQ(bar.actions()[0]->menu()->actions().size(), 3);
  EXPECT_TRUE(bar.actions()[0]->menu()->actions()[1]->isSeparator());

  // Commands are found at any depth, including 20 inside the nested pop-up. Triggering them in
  // this order must record the ids in the same order.
  for (int id : {10, 11, 20}) {
    QAction* command = MenuCommandById(&bar, id);
    ASSERT_NE(command, nullptr) << id;
    EXPECT_EQ(MenuCommandId(command), id);
    command->trigger();
  }
  EXPECT_EQ(chosen, (std::vector<int>{10, 11, 20}));
  // An id that no row uses finds nothing.
  EXPECT_EQ(MenuCommandById(&bar, 12), nullptr);
  EXPECT_EQ(MenuCommandById(&bar, 0), nullptr);  // separators and pop-ups have no command
}

}  // namespace
}  // namespace yarro
