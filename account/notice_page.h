// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include <QUrl>

namespace yarro {

// The portal page the sign-in dialog's notice pane shows, and the local page
// beside the client that stands in for it when the portal cannot be reached.
inline constexpr const char* kNoticePagePath = "/gateway/login_right.htm";
inline constexpr const char* kLocalNoticeFile = "login_warn.htm";
inline constexpr const char* kNoticeUserAgent = "netbar gate";

// How a fetch of a portal address ended, as the system's internet library
// numbers its errors.
inline constexpr int kProbeAnswered = 0;              // any HTTP answer, error statuses included
inline constexpr int kErrorNameNotResolved = 12007;
inline constexpr int kErrorCannotConnect = 12029;
inline constexpr int kErrorTimedOut = 12002;
inline constexpr int kErrorOther = 12004;             // anything else (the library's internal error)

// Asks `address` for its page with a GET (user agent "netbar gate", always
// from the server, never a cache), reading nothing of the body, and returns
// how that ended.
int ProbePortalAddress(const std::string& address);

// The local notice page: ClientDirectory()/login_warn.htm, as a file URL.
QUrl LocalNoticePage();

// The notice pane's address: the portal's notice page when the machine is
// connected and the portal answers; the local page when the machine is
// offline or the portal's name does not resolve, it cannot be connected to
// or it does not answer in time; an empty address on any other failure.
// Blocks for a few seconds at most (see the time-outs in the source).
QUrl ChooseNoticePage();

}  // namespace yarro
