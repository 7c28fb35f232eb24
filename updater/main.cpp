// SPDX-License-Identifier: MIT
// YarroNetbarUpdate: brings the client installed beside it up to date. Its
// command line is ignored; every path comes from its own location.
#include <QApplication>

#include <utility>

#include "platform/ui/message_box.h"
#include "platform/ui/pictures.h"
#include "platform/ui/string_table.h"
#include "resources/updater/updater_resources.h"
#include "updater/update_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  yarro::SetProgramStrings(yarro::UpdaterStrings());
  yarro::UpdateSettings settings = yarro::UpdateSettings::ForThisProgram();
  // Every path is the client directory's; without it the updater would
  // fetch and install relative to wherever it was started.
  if (settings.clientDirectory.empty()) {
    yarro::ShowMessageBox(nullptr, "无法确定客户端所在的目录,更新已取消!", "YarroNetbarUpdate",
                          yarro::MessageBoxButtons::Ok, yarro::MessageBoxIcon::Error);
    return 1;
  }
  yarro::UseSkinBundleBesideExecutable();
  yarro::UpdateDialog dialog(std::move(settings));
  dialog.exec();
  return 0;
}
