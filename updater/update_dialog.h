// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QTimer>

#include "updater/update_settings.h"
#include "updater/update_staging.h"

class QLabel;
class QPushButton;

namespace yarro {

class GradientProgressBar;

// The updater's only window (dialog 102). 500 ms after it is made, timer 1
// runs the whole update at once on the window's thread: the connection
// check, both archives fetched (and their signatures checked), both
// unpacked whole into a staging directory while the client still runs,
// then the client stopped, the staged files installed with the bar
// advancing, and the run button offered. Any failure before the stop
// leaves the client running and the client directory as it was. The run
// button removes the update directory, starts the client and the refresh
// helper, and ends the dialog.
class UpdateDialog : public QDialog {
  Q_OBJECT

 public:
  enum class State {
    kWaiting,         // before timer 1
    kOffline,         // close button shown; nothing touched
    kDownloadFailed,  // no button; the client untouched, nothing installed
                      // (an archive refused while staging also shows the box)
    kInstalling,
    kDone,            // run button shown
    kAborted,         // no files to install: the box, then the process ends
    kArchiveError,    // a failure escaped the flow: the error box, no button
  };

  explicit UpdateDialog(UpdateSettings settings, QWidget* parent = nullptr);

  State state() const { return state_; }
  GradientProgressBar* progressBar() const { return progress_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void OnTimer1();
  void RunUpdate();
  bool FetchArchives();
  bool StopClient();
  void InstallFiles();
  void OnRunClient();
  void RemoveArchives();
  void SetStatus(const QString& text);
  void ShowArchiveError(const StagingOutcome& outcome);
  std::filesystem::path InClient(const std::string& name) const;

  UpdateSettings settings_;
  State state_ = State::kWaiting;
  QTimer timer1_;
  QLabel* status_ = nullptr;
  GradientProgressBar* progress_ = nullptr;
  QPushButton* runButton_ = nullptr;
  QPushButton* closeButton_ = nullptr;
};

}  // namespace yarro
