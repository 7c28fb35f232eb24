// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include "tools/gallery/gallery_pieces.h"

namespace yarro {

// The system messages as the operator sees them: "popup_link.png" and
// "popup_no_link.png" (the popup with and without its link line) and
// "history_page.png" (the history page at its size in the signed-in
// window, a few messages listed and the newest selected). The page's list
// is fed directly; no history file or server is involved.
std::vector<GalleryShot> MessageShots();

}  // namespace yarro
