// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/string_table.h"

namespace yarro {

// The client's string table (ids 101 to 186). The portal addresses 106, 108
// and 109 are paths: the portal's base URL goes in front of them.
const StringTable& ClientStrings();

// The ids the windows use, by what each text says.
inline constexpr int IDS_ABOUT_ENTRY = 101;            // "关于 Yarro网吧网关..."
inline constexpr int IDS_SOCKETS_FAILED = 103;
inline constexpr int IDS_PORTAL_START_WITH_SESSION = 106;
inline constexpr int IDS_PORTAL_HELP = 108;
inline constexpr int IDS_PORTAL_NOTICE = 109;
inline constexpr int IDS_NO_SUCH_ACCOUNT = 115;
inline constexpr int IDS_ALREADY_SIGNED_IN = 119;
inline constexpr int IDS_CONNECTION_TIMED_OUT = 121;
inline constexpr int IDS_CANNOT_CONNECT = 122;
inline constexpr int IDS_WRONG_ADDRESS = 123;
inline constexpr int IDS_MAINTENANCE = 124;
inline constexpr int IDS_VERSION_TOO_OLD = 125;
inline constexpr int IDS_UNKNOWN_ERROR = 126;
inline constexpr int IDS_LOCK_WRONG_PASSWORD = 127;    // "密码不正确"
inline constexpr int IDS_TRAY_ONLINE_TIP = 128;        // "双击恢复原窗口"
inline constexpr int IDS_SIGN_IN_REFUSED = 129;
inline constexpr int IDS_PASSWORD_EMPTY = 130;
inline constexpr int IDS_ACCOUNT_EMPTY = 131;
inline constexpr int IDS_ALREADY_RUNNING = 132;
inline constexpr int IDS_ERROR_CAPTION = 133;
inline constexpr int IDS_OLD_PASSWORD_WRONG = 134;
inline constexpr int IDS_NEW_PASSWORD_FORMAT = 135;
inline constexpr int IDS_NEW_PASSWORDS_DIFFER = 136;
inline constexpr int IDS_ACCOUNT_FORMAT = 137;
inline constexpr int IDS_PASSWORD_FORMAT = 138;
inline constexpr int IDS_PASSWORD_CHANGED = 139;
inline constexpr int IDS_PASSWORD_CHANGE_FAILED = 140;
inline constexpr int IDS_INSTANCE_MUTEX = 144;         // "YarroNetBar_Mutex"
inline constexpr int IDS_UPDATE_OPTIONAL = 145;        // the current version still works: update now?
inline constexpr int IDS_FORCED_SIGN_OUT = 146;
inline constexpr int IDS_MESSAGE_LOG_FILE = 147;       // "message.log"
inline constexpr int IDS_SETTINGS_STORED = 149;        // "设置成功"
inline constexpr int IDS_SETTINGS_FAILED = 150;        // " 设置失败，请重试"
inline constexpr int IDS_TRAY_OFFLINE_TIP = 151;       // " 您已经离线"
inline constexpr int IDS_UPDATE_MANDATORY = 152;       // the current version no longer works: update now?
inline constexpr int IDS_UPDATE_CAPTION = 170;         // "Yarro网吧网关提示"
inline constexpr int IDS_CONFIRM_EXIT_CAPTION = 171;
inline constexpr int IDS_CONFIRM_EXIT = 172;
inline constexpr int IDS_ACCOUNT_FROZEN = 183;
inline constexpr int IDS_CONNECTION_LOST = 184;        // "网络连接中断，请稍后再试"
inline constexpr int IDS_WRONG_PASSWORD = 186;

}  // namespace yarro
