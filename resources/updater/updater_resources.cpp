// SPDX-License-Identifier: MIT
#include "resources/updater/updater_resources.h"

namespace yarro {

const StringTable& UpdaterStrings() {
  // The table is built on the first call and kept for the program's life, so the returned
  // reference stays valid; it holds one entry, the about item's text under id 101.
  static const StringTable table{
      {IDS_UPDATER_ABOUT_ENTRY, "关于 YarroNetbarUpdate(&A)..."},
  };
  return table;
}

const DialogTemplate& UpdateDialogTemplate() {
  // The run and close buttons overlap from x = 272 to 309 (241 + 68 ends at 309, 272 + 42 at 314),
  // and their styles, unlike the progress bar's, leave out WS_VISIBLE.
  static const DialogTemplate table{
      102,
      "Yarro网吧智能升级",
      {333, 211},
      {
          {IDC_INTRODUCTION, ControlKind::Static, {108, 50, 219, 39},
           "   Yarro网吧网关智能升级程序正在连接远程服务器下载并安装\n\n"
           "最新版本，该操作根据网络速度，可能需要几分钟甚至更多。"},
          {IDC_STATUS, ControlKind::Static, {108, 133, 209, 12}, "正在下载安装包,请耐心等候..."},
          {IDC_PROGRESS, ControlKind::ProgressBar, {108, 154, 213, 14}, "", WS_VISIBLE | WS_BORDER},
          {IDC_PICTURE_FRAME, ControlKind::Picture, {0, 0, 15, 14}, ""},
          {IDC_RUN_CLIENT, ControlKind::Button, {241, 180, 68, 15}, "运行Yarro网吧网关",
           BS_DEFPUSHBUTTON | WS_TABSTOP},
          {IDC_CLOSE, ControlKind::Button, {272, 179, 42, 16}, "关闭", BS_PUSHBUTTON | WS_TABSTOP},
      }};
  return table;
}

const DialogTemplate& UpdaterAboutTemplate() {
  // The picture and the static text both carry id 0.
  static const DialogTemplate table{
      100,
      "关于 YarroNetbarUpdate",
      {170, 62},
      {
          {0, ControlKind::Picture, {11, 17, 20, 20}, ""},
          {0, ControlKind::Static, {40, 20, 119, 8}, "YarroNetbarUpdate 1.0 版"},
          {1, ControlKind::Button, {113, 41, 50, 14}, "确定", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_GROUP},
      }};
  return table;
}

}  // namespace yarro
