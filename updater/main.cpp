// SPDX-License-Identifier: MIT
// YarroNetbarUpdate: brings the client installed beside it up to date. Its
// command line is ignored; every path comes from its own location.
#include <QApplication>

#include "platform/ui/pictures.h"
#include "platform/ui/string_table.h"
#include "resources/updater/updater_resources.h"
#include "updater/update_dialog.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  yarro::SetProgramStrings(yarro::UpdaterStrings());
  yarro::UseSkinBundleBesideExecutable();
  yarro::UpdateDialog dialog(yarro::UpdateSettings::ForThisProgram());
  dialog.exec();
  return 0;
}
