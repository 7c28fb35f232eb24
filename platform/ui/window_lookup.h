// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

namespace yarro {

// The live top-level window of this process whose title is exactly `title`
// (the main window "Yarro网吧网关", the lock dialog "程序已锁定"), visible or
// hidden; nullptr when there is none. With several, the first one Qt lists.
QWidget* FindTopLevelWindow(const QString& title);

}  // namespace yarro
