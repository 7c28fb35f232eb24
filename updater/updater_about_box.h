// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace yarro {

// The about box (dialog 100), modal over `owner`; its "确定" closes it.
void ShowUpdaterAboutBox(QWidget* owner);

}  // namespace yarro
