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
#include "platform/process_list.h"
#include "platform/process_start.h"
#include "platform/ui/about_entry.h"
#include "platform/ui/exit_hook.h"
#include "platform/ui/message_box.h"
#include "platform/ui/pictures.h"
#include "resources/updater/updater_resources.h"
#include "updater/archive_check.h"
#include "updater/archive_download.h"
#include "updater/gradient_progress_bar.h"
#include "updater/updater_about_box.h"
#include "updater/update_files.h"
#include "updater/zip/extract_archive.h"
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
  run_button_ = ControlById<QPushButton>(this, IDC_RUN_CLIENT);
  close_button_ = ControlById<QPushButton>(this, IDC_CLOSE);
  progress_->SetRange(0, 100);

  connect(run_button_, &QPushButton::clicked, this, &UpdateDialog::OnRunClient);
  connect(close_button_, &QPushButton::clicked, this, &QDialog::reject);
  AddAboutEntry(this, UpdaterStrings().Text(IDS_UPDATER_ABOUT_ENTRY), [this] { ShowUpdaterAboutBox(this); });

  timer1_.setSingleShot(true);  // the flow runs once
  connect(&timer1_, &QTimer::timeout, this, &UpdateDialog::OnTimer1);
  timer1_.start(settings_.start_delay);
}

void UpdateDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintPicture(painter, *this, LoadPicture(IDB_UPDATER_BACKGROUND));
}

// No exception may leave a Qt event handler: an archive that fails while it
// is unpacked ends the flow here, with the window left as it stands.
void UpdateDialog::OnTimer1() {
  try {
    RunUpdate();
  } catch (const ZipError& error) {
    ShowArchiveError(QString("%1: 错误 %2")
                         .arg(QString::fromStdString(error.archive().filename().string()))
                         .arg(error.cause()));
  } catch (const std::exception& error) {
    ShowArchiveError(QString::fromLocal8Bit(error.what()));
  }
}

void UpdateDialog::RunUpdate() {
  if (!IsConnected()) {
    state_ = State::kOffline;
    SetStatus(kStatusOffline);
    close_button_->show();
    return;
  }
  if (!FetchArchives()) {
    state_ = State::kDownloadFailed;
    SetStatus(kStatusDownloadFailed);
    return;
  }
  StopClient();

  std::error_code ec;
  ExtractArchive(InClient(kUpdateArchive), settings_.client_directory);
  fs::remove(InClient(kUpdateArchive), ec);
  repaint();
  ExtractArchive(InClient(kManageArchive), settings_.client_directory);
  fs::remove(InClient(kManageArchive), ec);

  InstallFiles();
}

// Both archives are fetched and each is opened as an archive before the
// client is touched: a missing or damaged one must not leave the cafe with
// its client stopped and nothing to install.
bool UpdateDialog::FetchArchives() {
  for (const char* archive : {kUpdateArchive, kManageArchive}) {
    if (DownloadArchive(ArchiveUrl(settings_.base_url, archive), InClient(archive)) != 1) return false;
    if (!ArchiveOpens(InClient(archive))) return false;
  }
  return true;
}

// Only the first running client is stopped; it is not waited for.
void UpdateDialog::StopClient() {
  if (const pid_t client = FindProcessByName(settings_.client_program)) TerminateProcess(client);
}

void UpdateDialog::InstallFiles() {
  const UpdateFileList files = CollectUpdateFiles(settings_.UpdateDirectory(), settings_.updater_name);
  if (files.file_names.empty()) {
    state_ = State::kAborted;
    ShowMessageBox(this, QString(kNoFilesFound).arg(QString::fromStdString(settings_.updater_name)),
                   windowTitle());
    EndProcess(0);
    return;
  }

  state_ = State::kInstalling;
  SetStatus(kStatusInstalling);
  InstallUpdateFiles(files, settings_.client_directory, [this](unsigned position) {
    progress_->SetPos(static_cast<int>(position));
    std::this_thread::sleep_for(settings_.file_pause);
  });

  progress_->SetPos(100);
  state_ = State::kDone;
  SetStatus(kStatusDone);
  run_button_->show();
  StartProgram(InClient(settings_.patch_program).string(), ShowMode::kHidden,
               settings_.UpdateDirectory().string());
}

// The update directory is gone by the time the client starts, so the client
// and the helper start in the client directory.
void UpdateDialog::OnRunClient() {
  DeleteTree(settings_.UpdateDirectory());
  const std::string working_directory = settings_.client_directory.string();
  StartProgram(InClient(settings_.client_program).string(), ShowMode::kNormal, working_directory);
  StartProgram(InClient(settings_.helper_program).string(), ShowMode::kNormal, working_directory);
  accept();
}

void UpdateDialog::SetStatus(const QString& text) {
  status_->setText(text);
  repaint();
}

void UpdateDialog::ShowArchiveError(const QString& detail) {
  state_ = State::kArchiveError;
  ShowMessageBox(this, QString(kArchiveError).arg(detail), windowTitle(), MessageBoxButtons::Ok,
                 MessageBoxIcon::Error);
}

fs::path UpdateDialog::InClient(const std::string& name) const {
  return settings_.client_directory / name;
}

}  // namespace yarro
