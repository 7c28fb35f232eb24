// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "tools/gallery/gallery_pieces.h"

namespace yarro {

// The local pages the window shots show, copied beside the gallery by the
// build: the sign-in dialog's own notice page for an unreachable portal,
// and the portal's start page for the signed-in window.
inline constexpr const char* kGalleryPortalPage = "portal_index.htm";

// The client's windows as the operator sees them, with their web panes
// loaded: "sign_in.png" (the sign-in dialog offering a remembered
// account), "main_window.png" (the signed-in window: menu bar 137 over the
// portal pane), "about.png" (the about dialog), "lock.png",
// "options.png" and "change_password.png" (the settings dialogs).
//
// Needs the web engine (PrepareWebEngine before the application object),
// YARRO_HOME pointing at an empty directory of the gallery's own (the
// sign-in dialog reads its settings there; the gallery seeds them) and
// YARRO_ONLINE=0, so that the sign-in dialog takes its local notice page
// without asking the network.
std::vector<GalleryShot> WindowShots();

}  // namespace yarro
