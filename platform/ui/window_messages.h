// SPDX-License-Identifier: MIT
#pragma once

// The client's own window messages. Between our windows they travel as member
// calls or Qt signals; the numbers stay so that code and logs can name them.
// WM_GATEWAY_NOTIFY (0x600) lives with the protocol in protocol/notification.h.
namespace yarro {

inline constexpr unsigned WM_USER = 0x400;
inline constexpr unsigned WM_TRAY_NOTIFY = WM_USER + 0x103;         // 0x503
inline constexpr unsigned WM_OPEN_LINK = WM_USER + 0x104;           // 0x504
inline constexpr unsigned WM_SIGNED_IN = WM_USER + 0x105;           // 0x505
inline constexpr unsigned WM_ACTIVATE_INSTANCE = WM_USER + 0x106;   // 0x506
inline constexpr unsigned WM_SKINBUTTON_CLICKED = WM_USER + 0x107;  // 0x507

// Mouse messages as a tray icon reports them (the lParam of WM_TRAY_NOTIFY).
inline constexpr unsigned WM_LBUTTONUP = 0x202;
inline constexpr unsigned WM_LBUTTONDBLCLK = 0x203;
inline constexpr unsigned WM_RBUTTONDOWN = 0x204;
inline constexpr unsigned WM_RBUTTONDBLCLK = 0x206;
inline constexpr unsigned WM_MBUTTONUP = 0x208;

// Dialog results: the int that QDialog::exec() and the message box return.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

}  // namespace yarro
