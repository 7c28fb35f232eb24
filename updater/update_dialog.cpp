// SPDX-License-Identifier: MIT
#include "updater/update_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <system_error>
#include <thread>

#include "controls/skin_control_maker.h"
#include "platform/connected_state.h"
#include "platform/file_tree.h"
#include "platform/process_stopper.h"
#include "platform/process_start.h"
#include "platform/ui/about_entry.h"
#include "platform/ui/exit_hook.h"
#include "platform/ui/message_box.h"
#include "platform/ui/pictures.h"
#include "resources/updater/updater_resources.h"
#include "updater/archive_download.h"
#include "updater/archive_signature.h"
#include "updater/archive_signature_fetch.h"
#include "updater/gradient_progress_bar.h"
#include "updater/updater_about_box.h"
#include "updater/update_files.h"
#include "updater/update_staging.h"
#include "updater/zip/zip_error.h"

namespace yarro {
namespace fs = std::filesystem;

namespace {

constexpr const char* kUpdateArchive = "update.zip";
constexpr const char* kManageArchive = "manage.zip";

const char* const kStatusOffline = "计算机没有连接到Internet,请检查后重试!";
const char* const kStatusDownloadFailed = "下载升级包失败!";
const char* const kStatusInstalling = "正在进行更新,请耐心等候...";
const char* const kStatusDone = "更新完成,感谢您使用Yarro网吧!";
const char* const kNoFilesFound = "In %1 this directory, having not found any needed files!";
const char* const kArchiveError = "升级包解压失败,请稍后重试!\n%1";

QWidget* MakeGradientProgressBar(const ControlTemplate&, QWidget* parent) {
  auto* bar = new GradientProgressBar(parent);
  bar->setFrameStyle(QFrame::Box | QFrame::Plain);
  bar->setLineWidth(1);
  return bar;
}

}  // namespace

UpdateDialog::UpdateDialog(UpdateSettings settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      settings_(std::move(settings)) {
  BuildDialog(this, UpdateDialogTemplate(),
              {{IDC_RUN_CLIENT, MakeSkinButton},
               {IDC_CLOSE, MakeSkinButton},
               {IDC_PROGRESS, MakeGradientProgressBar}});
  setFixedSize(size());
  setWindowIcon(LoadIconResource(IDI_UPDATER));
  ShowPictureThroughControls(this, Qt::white, /*keepButtons=*/true);

  status_ = ControlById<QLabel>(this, IDC_STATUS);
  progress_ = ControlById<GradientProgressBar>(this, IDC_PROGRESS);
  runButton_ = ControlById<QPushButton>(this, IDC_RUN_CLIENT);
  closeButton_ = ControlById<QPushButton>(this, IDC_CLOSE);
  progress_->SetRange(0, 100);

  connect(runButton_, &QPushButton::clicked, this, &UpdateDialog::OnRunClient);
  connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);
  AddAboutEntry(this, UpdaterStrings().Text(IDS_UPDATER_ABOUT_ENTRY), [this] { ShowUpdaterAboutBox(this); });

  timer1_.setSingleShot(true);  // the flow runs once
  connect(&timer1_, &QTimer::timeout, this, &UpdateDialog::OnTimer1);
  timer1_.start(settings_.startDelay);
}

void UpdateDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintPicture(painter, *this, LoadPicture(IDB_UPDATER_BACKGROUND));
}

// No exception may leave a Qt event handler. The archives are unpacked
// while staging, which reports failures as values; what still arrives here
// ends the flow with the window left as it stands, and the box names the
// cause in the user's words, never an exception's English text.
void UpdateDialog::OnTimer1() {
  try {
    RunUpdate();
  } catch (const ZipError& error) {
    state_ = State::kArchiveError;
    ShowArchiveError(StagingOutcome{FailureOfZipCause(error.cause()), error.archive()});
  } catch (const std::filesystem::filesystem_error& error) {
    state_ = State::kArchiveError;
    ShowArchiveError(StagingOutcome{FailureOfFileError(error.code()), {}});
  } catch (const std::exception&) {
    state_ = State::kArchiveError;
    ShowArchiveError(StagingOutcome{StagingFailure::kWriteFailed, {}});
  }
}

void UpdateDialog::RunUpdate() {
  if (!IsConnected()) {
    state_ = State::kOffline;
    SetStatus(kStatusOffline);
    closeButton_->show();
    return;
  }
  if (!FetchArchives()) {
    RemoveArchives();
    state_ = State::kDownloadFailed;
    SetStatus(kStatusDownloadFailed);
    return;
  }

  // Everything that can fail about the archives fails here, while the
  // client still runs: staged whole, or refused with nothing changed.
  const StagingOutcome staged = StageArchives(settings_.clientDirectory,
                                              {InClient(kUpdateArchive), InClient(kManageArchive)},
                                              StagingLimits{}, [this] { repaint(); });
  RemoveArchives();
  if (!staged.ok()) {
    state_ = State::kDownloadFailed;
    SetStatus(kStatusDownloadFailed);
    ShowArchiveError(staged);
    return;
  }

  if (!StopClient()) {
    DiscardStaging(settings_.clientDirectory);
    state_ = State::kDownloadFailed;
    SetStatus(kStatusDownloadFailed);
    return;
  }
  InstallStaged(settings_.clientDirectory);
  InstallFiles();
}

void UpdateDialog::RemoveArchives() {
  std::error_code ec;
  for (const char* archive : {kUpdateArchive, kManageArchive}) fs::remove(InClient(archive), ec);
}

// Both archives are fetched before the client is touched; whether they
// unpack is found out by staging them (RunUpdate), also before the client
// is touched.
//
// With update-key.pem in the client directory only archives signed for it
// are taken: each one's signature is fetched from beside it and checked
// before anything is unpacked; a missing or wrong one fails the fetch, so
// the archives are deleted unopened. Without the key the archives are
// taken as they come; a key that cannot even be looked at counts as there.
bool UpdateDialog::FetchArchives() {
  const fs::path key = InClient(kUpdateKeyFile);
  std::error_code ec;
  const bool signedOnly = fs::exists(key, ec) || ec;
  for (const char* archive : {kUpdateArchive, kManageArchive}) {
    const std::string url = ArchiveUrl(settings_.baseUrl, archive);
    if (DownloadArchive(url, InClient(archive)) != 1) return false;
    if (signedOnly && !ArchiveSignatureHolds(url, InClient(archive), key)) return false;
  }
  return true;
}

// Every client of this user run from this directory is stopped and waited
// for; one still running afterwards holds the files the update would
// replace, so the update ends here, with nothing installed.
bool UpdateDialog::StopClient() {
  if (StopProgramProcesses(InClient(settings_.clientProgram))) return true;
  ShowMessageBox(this, "无法关闭正在运行的客户端,更新已取消!", windowTitle(), MessageBoxButtons::Ok,
                 MessageBoxIcon::Error);
  return false;
}

void UpdateDialog::InstallFiles() {
  const UpdateFileList files = CollectUpdateFiles(settings_.UpdateDirectory(), settings_.updaterName);
  if (files.fileNames.empty()) {
    state_ = State::kAborted;
    ShowMessageBox(this, QString(kNoFilesFound).arg(QString::fromStdString(settings_.updaterName)),
                   windowTitle());
    EndProcess(0);
    return;
  }

  state_ = State::kInstalling;
  SetStatus(kStatusInstalling);
  InstallUpdateFiles(files, settings_.clientDirectory, [this](unsigned position) {
    progress_->SetPos(static_cast<int>(position));
    std::this_thread::sleep_for(settings_.filePause);
  });

  progress_->SetPos(100);
  state_ = State::kDone;
  SetStatus(kStatusDone);
  runButton_->show();
  StartProgram(InClient(settings_.patchProgram).string(), ShowMode::kHidden,
               settings_.UpdateDirectory().string());
}

// The update directory is gone by the time the client starts, so the client
// and the helper start in the client directory.
void UpdateDialog::OnRunClient() {
  DeleteTree(settings_.UpdateDirectory());
  const std::string workingDirectory = settings_.clientDirectory.string();
  StartProgram(InClient(settings_.clientProgram).string(), ShowMode::kNormal, workingDirectory);
  StartProgram(InClient(settings_.helperProgram).string(), ShowMode::kNormal, workingDirectory);
  accept();
}

void UpdateDialog::SetStatus(const QString& text) {
  status_->setText(text);
  repaint();
}

void UpdateDialog::ShowArchiveError(const StagingOutcome& outcome) {
  QString detail = QString::fromUtf8(StagingFailureText(outcome.failure));
  if (!outcome.archive.empty()) {
    detail = QString::fromStdString(outcome.archive.filename().string()) + ": " + detail;
  }
  ShowMessageBox(this, QString(kArchiveError).arg(detail), windowTitle(), MessageBoxButtons::Ok,
                 MessageBoxIcon::Error);
}

fs::path UpdateDialog::InClient(const std::string& name) const {
  return settings_.clientDirectory / name;
}

}  // namespace yarro
