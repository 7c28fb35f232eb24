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

const DialogTemplate& HistoryPageTemplate() {
  // 500 x 380 units is the page in the signed-in window (750 x 570 pixels);
  // the page's anchored layout places the controls at every size.
  static const DialogTemplate table{
      136,
      "",
      {500, 380},
      {
          {IDC_MESSAGE_LIST, ControlKind::ListView, {0, 0, 500, 190}, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP},
          {IDC_MESSAGE_LINE, ControlKind::Static, {0, 190, 500, 13}, "", WS_VISIBLE | SS_LEFT | SS_CENTERIMAGE},
          {IDC_MESSAGE_TEXT, ControlKind::RichEdit, {0, 203, 500, 170}, "",
           WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_TABSTOP | ES_MULTILINE | ES_READONLY},
          {IDC_BACK_TO_PORTAL, ControlKind::Button, {480, 373, 20, 7}, "返回主界面",
           WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
      }};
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

const DialogTemplate& SystemMessagePopupTemplate() {
  // 200 x 140 units (300 x 210 pixels): the texts stand in the rectangle
  // the popup draws from 10 pixels below its top to 35 above its bottom;
  // the button sits in those last 35 pixels.
  static const DialogTemplate table{
      145,
      "Yarro网吧 系统消息",
      {200, 140},
      {
          {IDC_POPUP_TITLE, ControlKind::Static, {12, 10, 176, 10}, "", SS_LEFT},
          {IDC_POPUP_CONTENT, ControlKind::Edit, {12, 12, 176, 72}, "",
           WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY},
          {IDC_POPUP_LINK_LABEL, ControlKind::Static, {12, 90, 46, 10}, "详情请点击:", WS_VISIBLE | SS_LEFT},
          {IDC_POPUP_LINK, ControlKind::Edit, {58, 90, 130, 10}, "", WS_VISIBLE | ES_READONLY},
          {IDCANCEL, ControlKind::Button, {148, 121, 40, 14}, "关闭",
           WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
      }};
  return table;
}

const DialogTemplate& LockTemplate() {
  // 320 x 213 units is picture 175 (480 x 320 pixels, the last third of a
  // unit left to the picture's edge). The notice's trailing blank is the
  // dialog's own text.
  static const DialogTemplate table{
      142,
      "程序已锁定",
      {320, 213},
      {
          {IDC_LOCK_NOTICE, ControlKind::Static, {20, 50, 280, 12}, "本程序正在运行中,且已被锁定. ",
           WS_VISIBLE | SS_CENTER},
          {0, ControlKind::Static, {90, 82, 30, 10}, "账号:"},
          {IDC_LOCK_ACCOUNT, ControlKind::Edit, {122, 80, 110, 13}, "", WS_VISIBLE | WS_TABSTOP | ES_READONLY},
          {0, ControlKind::Static, {90, 104, 30, 10}, "密码:"},
          {IDC_LOCK_PASSWORD, ControlKind::Edit, {122, 102, 110, 13}, "", WS_VISIBLE | WS_TABSTOP | ES_PASSWORD},
          {IDC_UNLOCK, ControlKind::Button, {135, 134, 50, 16}, "解除锁定",
           WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
      }};
  return table;
}

const DialogTemplate& OptionsTemplate() {
  // 200 x 112 units (300 x 168 pixels): the boxes stand above the rule at
  // y = 105 pixels (70 units), the buttons below it.
  static const DialogTemplate table{
      164,
      "选项设置",
      {200, 112},
      {
          {IDC_AUTORUN, ControlKind::Button, {30, 14, 140, 10}, "开机自动运行", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
          {IDC_OPTIONS_REMEMBER_PASSWORD, ControlKind::Button, {30, 32, 140, 10}, "自动保存密码",
           WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
          {IDC_OPTIONS_AUTO_SIGN_IN, ControlKind::Button, {30, 50, 140, 10}, "自动登录",
           WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
          {IDC_STORE_OPTIONS, ControlKind::Button, {60, 84, 50, 16}, "确定",
           WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_DEFPUSHBUTTON},
          {IDCANCEL, ControlKind::Button, {130, 84, 50, 16}, "取消", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
      }};
  return table;
}

const DialogTemplate& ChangePasswordTemplate() {
  // 220 x 100 units (330 x 150 pixels): three rows of boxes above the
  // etched rule the dialog draws at y = 105 to 107 pixels (70 units), the
  // buttons below it.
  static const DialogTemplate table{
      143,
      "修改密码",
      {220, 100},
      {
          {0, ControlKind::Static, {10, 12, 50, 10}, "旧口令:", WS_VISIBLE | SS_RIGHT},
          {IDC_OLD_PASSWORD, ControlKind::Edit, {64, 10, 90, 13}, "",
           WS_VISIBLE | WS_TABSTOP | WS_GROUP | ES_PASSWORD},
          {0, ControlKind::Static, {158, 12, 56, 10}, "(6-16位字符)"},
          {0, ControlKind::Static, {10, 32, 50, 10}, "新口令:", WS_VISIBLE | SS_RIGHT},
          {IDC_NEW_PASSWORD, ControlKind::Edit, {64, 30, 90, 13}, "", WS_VISIBLE | WS_TABSTOP | ES_PASSWORD},
          {0, ControlKind::Static, {158, 32, 56, 10}, "(6-16位字符)"},
          {0, ControlKind::Static, {10, 52, 50, 10}, "新口令确认:", WS_VISIBLE | SS_RIGHT},
          {IDC_NEW_PASSWORD_AGAIN, ControlKind::Edit, {64, 50, 90, 13}, "",
           WS_VISIBLE | WS_TABSTOP | ES_PASSWORD},
          {IDC_PASSWORD_CHANGE, ControlKind::Button, {52, 78, 50, 16}, "修改",
           WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON},
          {IDCANCEL, ControlKind::Button, {118, 78, 50, 16}, "取消", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
      }};
  return table;
}

const MenuTemplate& MainMenuTemplate() {
  // "修改密码" has no place of its own in menu 137; it stands with the
  // sign-in options.
  static const MenuTemplate table{
      137,
      {
          {0, "文件(&F)",
           {{ID_LOCK_CLIENT, "锁定程序(&L)..."}, {ID_RECONNECT, "重新连接(&R)..."}, {0, ""},
            {ID_EXIT_CLIENT, "退出登录(&X)..."}}},
          {0, "查看(&V)", {{ID_SHOW_PORTAL, "主界面(&I)..."}, {ID_SHOW_HISTORY, "历史消息(&M)"}}},
          {0, "设置(&S)", {{ID_OPTIONS, "登录选项设置(&O)..."}, {ID_CHANGE_PASSWORD, "修改密码(&P)..."}}},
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
