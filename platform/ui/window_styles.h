// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

// Window and control style bits as the dialog tables write them. They keep
// their usual values so that a table reads like the dialog it describes, and
// the skinned controls read their type and alignment from them.
namespace yarro {

using WindowStyle = std::uint32_t;

inline constexpr WindowStyle WS_VISIBLE = 0x10000000;
inline constexpr WindowStyle WS_DISABLED = 0x08000000;
inline constexpr WindowStyle WS_BORDER = 0x00800000;
inline constexpr WindowStyle WS_VSCROLL = 0x00200000;
inline constexpr WindowStyle WS_GROUP = 0x00020000;  // first control of a dialog group
inline constexpr WindowStyle WS_TABSTOP = 0x00010000;

// Button types: the low 4 bits (BS_TYPEMASK).
inline constexpr WindowStyle BS_TYPEMASK = 0x0F;
inline constexpr WindowStyle BS_PUSHBUTTON = 0x0;
inline constexpr WindowStyle BS_DEFPUSHBUTTON = 0x1;
inline constexpr WindowStyle BS_CHECKBOX = 0x2;
inline constexpr WindowStyle BS_AUTOCHECKBOX = 0x3;
inline constexpr WindowStyle BS_RADIOBUTTON = 0x4;
inline constexpr WindowStyle BS_3STATE = 0x5;
inline constexpr WindowStyle BS_AUTO3STATE = 0x6;
inline constexpr WindowStyle BS_GROUPBOX = 0x7;
inline constexpr WindowStyle BS_AUTORADIOBUTTON = 0x9;
inline constexpr WindowStyle BS_OWNERDRAW = 0xB;
// Button text alignment.
inline constexpr WindowStyle BS_LEFT = 0x100;
inline constexpr WindowStyle BS_RIGHT = 0x200;
inline constexpr WindowStyle BS_CENTER = 0x300;
inline constexpr WindowStyle BS_TOP = 0x400;
inline constexpr WindowStyle BS_BOTTOM = 0x800;
inline constexpr WindowStyle BS_VCENTER = 0xC00;
inline constexpr WindowStyle BS_MULTILINE = 0x2000;

// Static text alignment.
inline constexpr WindowStyle SS_LEFT = 0x0;
inline constexpr WindowStyle SS_CENTER = 0x1;
inline constexpr WindowStyle SS_RIGHT = 0x2;
inline constexpr WindowStyle SS_CENTERIMAGE = 0x200;

// Edits.
inline constexpr WindowStyle ES_PASSWORD = 0x20;
inline constexpr WindowStyle ES_MULTILINE = 0x4;
inline constexpr WindowStyle ES_READONLY = 0x800;
inline constexpr WindowStyle ES_NUMBER = 0x2000;

// Combo boxes.
inline constexpr WindowStyle CBS_DROPDOWN = 0x2;      // editable
inline constexpr WindowStyle CBS_DROPDOWNLIST = 0x3;  // choose only
inline constexpr WindowStyle CBS_SORT = 0x100;

inline constexpr WindowStyle ButtonType(WindowStyle style) { return style & BS_TYPEMASK; }

}  // namespace yarro
