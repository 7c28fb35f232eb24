// SPDX-License-Identifier: MIT
#include "platform/ui/tray_icon.h"

#include <QSystemTrayIcon>
#include <QWidget>

#include "platform/text_codec.h"
#include "platform/ui/pictures.h"
#include "platform/ui/window_messages.h"

namespace yarro {

namespace {

// Test override for HostAvailable; while nullopt, which is its initial value, the desktop is
// asked.
std::optional<bool>& HostOverride() {
  static std::optional<bool> available;
  return available;
}

}  // namespace

bool TrayIcon::HostAvailable() {
  // An engaged override wins whether it holds true or false.
  if (const std::optional<bool>& forced = HostOverride()) return *forced;
  return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::OverrideHostAvailable(std::optional<bool> available) { HostOverride() = available; }

void HideToTray(QWidget* window) {
  if (window == nullptr) return;
  if (TrayIcon::HostAvailable()) window->hide();
  else window->showMinimized();
}

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {}

TrayIcon::~TrayIcon() = default;

QString TrayIcon::FitTip(const QString& tip) {
  QString fitted;
  int bytes = 0;
  // Whole characters only (a surrogate pair stays together).
  for (int i = 0; i < tip.size();) {
    // A high surrogate followed by another unit is taken as a pair; a lone high surrogate at the
    // end is taken on its own.
    const int length = (tip[i].isHighSurrogate() && i + 1 < tip.size()) ? 2 : 1;
    const QString character = tip.mid(i, length);
    // Measured in GBK bytes: 31 characters that GBK encodes in two bytes take 62 bytes, and a 32nd
    // would reach 64, which is over 63, so the loop stops.
    const int size = static_cast<int>(Utf8ToGbk(character.toStdString()).size());
    // Stops at the first character that does not fit; no shorter character after it is tried.
    if (bytes + size > kMaxTipBytes) break;
    bytes += size;
    fitted += character;
    i += length;
  }
  return fitted;
}

bool TrayIcon::Add(unsigned id, int iconId, const QString& tip, Callback onMouse) {
  if (present_) return false;
  present_ = true;
  id_ = id;
  iconId_ = iconId;
  // Stored already cut, so Tip() returns exactly what the desktop shows.
  tip_ = FitTip(tip);
  onMouse_ = std::move(onMouse);
  ShowOnDesktop();
  return true;
}

// The identifier and the callback set by Add are kept.
bool TrayIcon::Modify(int iconId, const QString& tip) {
  if (!present_) return false;
  iconId_ = iconId;
  tip_ = FitTip(tip);
  ShowOnDesktop();
  return true;
}

bool TrayIcon::Delete() {
  if (!present_) return false;
  present_ = false;
  // Destroying the QSystemTrayIcon takes the icon off the desktop, and the next Add builds a fresh
  // one.
  shown_.reset();
  return true;
}

void TrayIcon::Click(unsigned mouseMessage) {
  if (!present_ || !onMouse_) return;
  Callback callback = onMouse_;  // a copy: the callback may delete or re-add the icon
  callback(mouseMessage);
}

void TrayIcon::ShowOnDesktop() {
  // The wrapper's state is what the icon is; a desktop icon only where a host
  // can show it (not merely where a test says one is there).
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  // Built once and reused by Modify; the activated signal is connected only here, so each click
  // runs the callback once.
  if (!shown_) {
    shown_ = std::make_unique<QSystemTrayIcon>();
    connect(shown_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      switch (reason) {
        case QSystemTrayIcon::DoubleClick: Click(WM_LBUTTONDBLCLK); break;
        case QSystemTrayIcon::Context: Click(WM_RBUTTONDOWN); break;
        case QSystemTrayIcon::Trigger: Click(WM_LBUTTONUP); break;
        case QSystemTrayIcon::MiddleClick: Click(WM_MBUTTONUP); break;
        case QSystemTrayIcon::Unknown: break;
      }
    });
  }
  // A missing icon resource yields a null QIcon.
  shown_->setIcon(LoadIconResource(iconId_));
  shown_->setToolTip(tip_);
  shown_->show();
}

}  // namespace yarro
