// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/dialog_template.h"
#include "platform/ui/menu_template.h"

namespace yarro {

// The client's dialog templates and menus.
const DialogTemplate& AboutTemplate();          // 100
const DialogTemplate& MainWindowTemplate();     // 102
const DialogTemplate& ContentPagesTemplate();   // 130
const DialogTemplate& PagesTemplate();          // 131: the portal pane and the history page
const DialogTemplate& PortalPaneTemplate();     // 135
const DialogTemplate& HistoryPageTemplate();    // 136
const DialogTemplate& SignInTemplate();         // 139
const DialogTemplate& HelpWindowTemplate();     // 141
const DialogTemplate& SystemMessagePopupTemplate();  // 145
const DialogTemplate& OptionsTemplate();        // 164
const DialogTemplate& ChangePasswordTemplate();  // 143
const DialogTemplate& LockTemplate();           // 142
const MenuTemplate& MainMenuTemplate();         // 137, the main window's menu bar
const MenuTemplate& TrayMenuTemplate();         // 161, its first pop-up is the tray menu

// Pictures (":/jpg/<id>.jpg") and icons (":/icons/<id>.png").
inline constexpr int IDI_CLIENT = 159;          // window icon, online tray icon
inline constexpr int IDI_OFFLINE = 166;         // offline tray icon
inline constexpr int IDB_SIGN_IN_BACKGROUND = 174;
inline constexpr int IDB_ABOUT_BACKGROUND = 177;
inline constexpr int IDB_SIGN_IN_RULE = 179;    // drawn at y = 59 of the sign-in dialog
inline constexpr int IDB_OPTIONS_BACKGROUND = 176;
inline constexpr int IDB_LOCK_BACKGROUND = 175;  // 480 x 320, the lock dialog's background

// Controls of the sign-in dialog (139).
inline constexpr int IDC_PASSWORD = 1008;
inline constexpr int IDC_SIGN_IN = 1009;
inline constexpr int IDC_REGISTER = 1010;
inline constexpr int IDC_ACCOUNT = 1031;
inline constexpr int IDC_REMEMBER_PASSWORD = 1032;
inline constexpr int IDC_AUTO_SIGN_IN = 1033;
inline constexpr int IDC_NOTICE_PANE = 1045;

// Controls of the page and window templates.
inline constexpr int IDC_PAGES = 1046;          // 130: the child dialog 131
inline constexpr int IDC_PORTAL_PANE = 1047;    // 131: the portal pane (135)
inline constexpr int IDC_HISTORY_PAGE = 1048;   // 131: the history page's place
inline constexpr int IDC_BROWSER = 1000;        // 135, 141: the web browser control

// Controls of the history page (136).
inline constexpr int IDC_MESSAGE_LIST = 1033;   // the list of messages, newest first
inline constexpr int IDC_MESSAGE_LINE = 1034;   // one-line detail of the selected message
inline constexpr int IDC_MESSAGE_TEXT = 1006;   // its content and link, links clickable
inline constexpr int IDC_BACK_TO_PORTAL = 1046; // "返回主界面"

// Controls of the system-message popup (145); its "关闭" button is IDCANCEL.
inline constexpr int IDC_POPUP_TITLE = 1023;    // hidden: set, not shown
inline constexpr int IDC_POPUP_CONTENT = 1028;
inline constexpr int IDC_POPUP_LINK_LABEL = 1030;
inline constexpr int IDC_POPUP_LINK = 1025;

// Controls of the lock dialog (142).
inline constexpr int IDC_LOCK_ACCOUNT = 1007;   // read-only: the signed-in account
inline constexpr int IDC_LOCK_PASSWORD = 1008;
inline constexpr int IDC_UNLOCK = 1013;         // "解除锁定", the default button
inline constexpr int IDC_LOCK_NOTICE = 1029;

// Controls of the password-change dialog (143); its "取消" button is IDCANCEL.
inline constexpr int IDC_OLD_PASSWORD = 1011;
inline constexpr int IDC_NEW_PASSWORD = 1014;
inline constexpr int IDC_NEW_PASSWORD_AGAIN = 1012;
inline constexpr int IDC_PASSWORD_CHANGE = 1016;       // "修改", the default button
inline constexpr int IDC_PASSWORD_CHANGE_RULE = 101;   // the etched rule "ChgPwdSplitter"

// Controls of the options dialog (164); its "取消" button is IDCANCEL.
inline constexpr int IDC_AUTORUN = 1039;
inline constexpr int IDC_OPTIONS_REMEMBER_PASSWORD = 1040;
inline constexpr int IDC_OPTIONS_AUTO_SIGN_IN = 1041;
inline constexpr int IDC_STORE_OPTIONS = 1043;

// Commands of menus 137 and 161.
inline constexpr int ID_CHANGE_PASSWORD = 32772;
inline constexpr int ID_LOCK_CLIENT = 32775;
inline constexpr int ID_OPTIONS = 32784;
inline constexpr int ID_RECONNECT = 32785;
inline constexpr int ID_EXIT_CLIENT = 32774;
inline constexpr int ID_SHOW_PORTAL = 32776;
inline constexpr int ID_SHOW_HISTORY = 32777;
inline constexpr int ID_ONLINE_HELP = 32780;
inline constexpr int ID_ABOUT = 32773;
inline constexpr int ID_TRAY_SHOW = 32781;
inline constexpr int ID_TRAY_EXIT = 32782;

}  // namespace yarro
