// SPDX-License-Identifier: MIT
#include "resources/client/client_windows.h"

#include "platform/ui/window_messages.h"

namespace yarro {

const DialogTemplate& AboutTemplate() {
  // Picture 177 (420 x 240 pixels) is the whole face; the button sits on it.
  static const DialogTemplate table{
      100,
      "关于 Yarro网吧网关",
      {280, 160},
      {
          {0, ControlKind::Static, {20, 118, 180, 10}, "Yarro网吧网关 1.4 版"},
          {IDOK, ControlKind::Button, {214, 136, 50, 15}, "确定", WS_VISIBLE | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
      }};
  return table;
}

const DialogTemplate& MainWindowTemplate() {
  static const DialogTemplate table{102, "Yarro网吧网关", {320, 200}, {}};
  return table;
}

const DialogTemplate& ContentPagesTemplate() {
  static const DialogTemplate table{
      130, "", {320, 200}, {{IDC_PAGES, ControlKind::Placeholder, {0, 0, 320, 200}, ""}}};
  return table;
}

const DialogTemplate& PagesTemplate() {
  static const DialogTemplate table{
      131,
      "",
      {320, 200},
      {
          {IDC_PORTAL_PANE, ControlKind::Placeholder, {0, 0, 320, 200}, ""},
          {IDC_HISTORY_PAGE, ControlKind::Placeholder, {0, 0, 320, 200}, "", 0},  // hidden at first
      }};
  return table;
}

const DialogTemplate& PortalPaneTemplate() {
  static const DialogTemplate table{
      135, "", {320, 200}, {{IDC_BROWSER, ControlKind::Placeholder, {0, 0, 320, 200}, ""}}};
  return table;
}

const DialogTemplate& SignInTemplate() {
  // 413 x 280 units is picture 174 (620 x 420 pixels); its banner ends with
  // the rule 179 at y = 59 pixels (39 units). The left part takes the
  // account, the right part is the notice pane.
  static const DialogTemplate table{
      139,
      "Yarro网吧网关登录",
      {413, 280},
      {
          {0, ControlKind::Static, {16, 72, 30, 10}, "帐号:"},
          {IDC_ACCOUNT, ControlKind::ComboBox, {48, 70, 112, 100}, "",
           WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_SORT},
          {0, ControlKind::Static, {16, 94, 30, 10}, "密码:"},
          {IDC_PASSWORD, ControlKind::Edit, {48, 92, 112, 13}, "", WS_VISIBLE | WS_TABSTOP | ES_PASSWORD},
          {IDC_REMEMBER_PASSWORD, ControlKind::Button, {48, 114, 100, 10}, "记住密码",
           WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
          {IDC_AUTO_SIGN_IN, ControlKind::Button, {48, 128, 100, 10}, "下次自动登录(推荐)",
           WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
          {IDC_SIGN_IN, ControlKind::Button, {48, 150, 50, 16}, "登录", WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
          {IDC_REGISTER, ControlKind::Button, {110, 150, 50, 16}, "注册(&R)", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
          {IDC_NOTICE_PANE, ControlKind::Placeholder, {176, 46, 230, 226}, ""},
      }};
  return table;
}

const DialogTemplate& HelpWindowTemplate() {
  static const DialogTemplate table{
      141, "Yarro网吧网关", {533, 400}, {{IDC_BROWSER, ControlKind::Placeholder, {0, 0, 533, 400}, ""}}};
  return table;
}

const MenuTemplate& MainMenuTemplate() {
  // The lock, the reconnect, the options and the password change join these
  // menus with their dialogs.
  static const MenuTemplate table{
      137,
      {
          {0, "文件(&F)", {{ID_EXIT_CLIENT, "退出登录(&X)..."}}},
          {0, "查看(&V)", {{ID_SHOW_PORTAL, "主界面(&I)..."}}},
          {0, "帮助(&H)", {{ID_ONLINE_HELP, "在线帮助(&O)..."}, {ID_ABOUT, "关于(&A)..."}}},
      }};
  return table;
}

const MenuTemplate& TrayMenuTemplate() {
  static const MenuTemplate table{
      161, {{0, "托盘", {{ID_TRAY_SHOW, "显示主界面"}, {0, ""}, {ID_TRAY_EXIT, "退出"}}}}};
  return table;
}

}  // namespace yarro
