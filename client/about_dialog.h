// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace yarro {

// The about dialog (template 100), modal over `owner`: picture 177 as its
// face, a skinned OK button, background RGB(231,231,214).
void ShowAboutDialog(QWidget* owner);

}  // namespace yarro
