// SPDX-License-Identifier: MIT
#pragma once

#include "platform/ui/dialog_template.h"

namespace yarro {

// ControlMakers for BuildDialog that put the skinned controls in place of the
// template's standard ones, keeping the row's style:
//   BuildDialog(this, kLockDialog, {{1, MakeSkinButton}, {1008, MakeSkinEdit}});
QWidget* MakeSkinButton(const ControlTemplate& row, QWidget* parent);
QWidget* MakeSkinCheckBox(const ControlTemplate& row, QWidget* parent);
QWidget* MakeSkinEdit(const ControlTemplate& row, QWidget* parent);

}  // namespace yarro
