// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QObject>
#include <QString>

class QSystemTrayIcon;
class QWidget;

namespace yarro {

// One notification-area icon: add, modify, delete, as a window owns it. The
// state (present, identifier, icon id, tip) is kept here and readable whether
// or not the desktop has a tray host; where one exists a QSystemTrayIcon shows
// it, and its clicks come back as the mouse messages of WM_TRAY_NOTIFY:
// double click WM_LBUTTONDBLCLK, context request WM_RBUTTONDOWN, single click
// WM_LBUTTONUP, middle click WM_MBUTTONUP.
class TrayIcon : public QObject {
  Q_OBJECT
 public:
  // The tip field holds 64 bytes with its terminator: at most 63 bytes of
  // GBK text, cut at a character boundary.
  static constexpr int kMaxTipBytes = 63;

  using Callback = std::function<void(unsigned mouseMessage)>;

  explicit TrayIcon(QObject* parent = nullptr);
  ~TrayIcon() override;

  // False, changing nothing, when the icon is already there.
  bool Add(unsigned id, int iconId, const QString& tip, Callback onMouse);
  // False when the icon is not there.
  bool Modify(int iconId, const QString& tip);
  bool Delete();

  bool IsPresent() const { return present_; }
  unsigned Id() const { return id_; }
  int IconId() const { return iconId_; }
  QString Tip() const { return tip_; }

  // Runs the callback as a click on the icon would (tests; the real icon's
  // clicks come through here too). Nothing when the icon is not there.
  void Click(unsigned mouseMessage);

  // `tip` cut to kMaxTipBytes of GBK.
  static QString FitTip(const QString& tip);

  // Whether the desktop runs a tray host (many have none). Tests decide it
  // with OverrideHostAvailable; nullopt asks the desktop again.
  static bool HostAvailable();
  static void OverrideHostAvailable(std::optional<bool> available);

 private:
  void ShowOnDesktop();

  bool present_ = false;
  unsigned id_ = 0;
  int iconId_ = 0;
  QString tip_;
  Callback onMouse_;
  std::unique_ptr<QSystemTrayIcon> shown_;  // only where a tray host exists
};

// "Hide to the tray" for a window whose tray icon brings it back: hidden
// where a tray host shows that icon; minimised where none does, so the window
// stays reachable from the task bar.
void HideToTray(QWidget* window);

}  // namespace yarro
