// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/dialog_template.h"
#include "platform/ui/string_table.h"

namespace yarro {

// The updater's resources: its string table, the update window (dialog 102)
// and the about box (dialog 100); picture 129 (":/jpg/129.jpg", the update
// window's background) and icon 128 (":/icons/128.png").
const StringTable& UpdaterStrings();
const DialogTemplate& UpdateDialogTemplate();
const DialogTemplate& UpdaterAboutTemplate();

inline constexpr int IDS_UPDATER_ABOUT_ENTRY = 101;
inline constexpr int IDI_UPDATER = 128;
inline constexpr int IDB_UPDATER_BACKGROUND = 129;

// Controls of dialog 102.
inline constexpr int IDC_RUN_CLIENT = 1000;
inline constexpr int IDC_CLOSE = 1002;
inline constexpr int IDC_PROGRESS = 1004;
inline constexpr int IDC_INTRODUCTION = 1005;
inline constexpr int IDC_STATUS = 1006;
inline constexpr int IDC_PICTURE_FRAME = 1007;

}  // namespace yarro
