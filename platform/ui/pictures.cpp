// SPDX-License-Identifier: MIT
#include "platform/ui/pictures.h"

#include <QAbstractSpinBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QResource>
#include <QTextEdit>
#include <QWidget>

namespace yarro {
namespace {

// Mount point of the skin bundle in the resource tree: FindResource turns "/jpg/174.jpg" into
// ":/vovu/jpg/174.jpg" for the bundle's copy.
constexpr const char* kBundleRoot = "/vovu";
constexpr const char* kBundleName = "VOVU.rcc";

// Path of the registered bundle, with empty meaning none is mapped; FindResource and
// DropSkinBundle both test that emptiness.
QString& MappedBundle() {
  static QString path;
  return path;
}

// Resource path in the bundle first, then in the program.
QString FindResource(const QString& relative) {
  // The bundle is tried only while one is mapped, so "/icons/5.png" checks ":/vovu/icons/5.png"
  // and then ":/icons/5.png"; the result is empty when neither exists.
  if (!MappedBundle().isEmpty()) {
    const QString inBundle = QStringLiteral(":") + kBundleRoot + relative;
    if (QFileInfo::exists(inBundle)) return inBundle;
  }
  const QString own = QStringLiteral(":") + relative;
  return QFileInfo::exists(own) ? own : QString();
}

// Line edits, text edits and spin boxes, which ShowPictureThroughControls skips so they keep their
// own colours.
bool IsEdit(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) != nullptr || qobject_cast<const QTextEdit*>(widget) != nullptr ||
         qobject_cast<const QAbstractSpinBox*>(widget) != nullptr;
}

}  // namespace

bool UseSkinBundle(const QString& rccPath) {
  // Any earlier bundle is unmapped first, so at most one is registered under the root and a failed
  // call leaves none mapped.
  DropSkinBundle();
  if (!QFileInfo(rccPath).isFile()) return false;
  if (!QResource::registerResource(rccPath, kBundleRoot)) return false;
  // Recorded only after registration succeeds, so MappedBundle stays empty on every failure path.
  MappedBundle() = rccPath;
  // A new bundle at the same root would otherwise be served the previous bundle's pixmaps under
  // identical cache keys.
  QPixmapCache::clear();
  return true;
}

bool UseSkinBundleBesideExecutable() {
  // On Linux /proc/self/exe links to the running executable; canonicalPath resolves the link and
  // yields its directory, or empty when it cannot be resolved.
  const QString dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  if (dir.isEmpty()) return false;
  return UseSkinBundle(QDir(dir).filePath(kBundleName));
}

void DropSkinBundle() {
  // Without a mapped bundle this does nothing, so repeated calls are harmless.
  if (MappedBundle().isEmpty()) return;
  QResource::unregisterResource(MappedBundle(), kBundleRoot);
  MappedBundle().clear();
  QPixmapCache::clear();
}

QPixmap LoadPicture(int id) {
  // For example, id 174 becomes "/jpg/174.jpg", looked up in the bundle first.
  const QString path = FindResource(QStringLiteral("/jpg/%1.jpg").arg(id));
  if (path.isEmpty()) return {};
  QPixmap picture;
  // A cache hit skips decoding; only decoded pictures are inserted, so a file that fails to load
  // is tried again on each call.
  if (!QPixmapCache::find(path, &picture)) {
    if (!picture.load(path, "JPG")) return {};
    QPixmapCache::insert(path, picture);
  }
  return picture;
}

QIcon LoadIconResource(int id) {
  const QString path = FindResource(QStringLiteral("/icons/%1.png").arg(id));
  return path.isEmpty() ? QIcon() : QIcon(path);
}

void PaintPicture(QPainter& painter, const QWidget& window, const QPixmap& picture, QPoint at) {
  if (picture.isNull()) return;
  painter.save();
  // IntersectClip narrows any clip the caller set instead of replacing it, and save/restore keeps
  // the narrowing to this one draw.
  painter.setClipRect(window.rect(), Qt::IntersectClip);
  painter.drawPixmap(at, picture);
  painter.restore();
}

void ShowPictureThrough(QWidget* control, QColor textColour) {
  if (control == nullptr) return;
  // Without auto-fill the control paints no Window background, so the parent's picture shows
  // through.
  control->setAutoFillBackground(false);
  QPalette palette = control->palette();
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) {
    palette.setBrush(role, Qt::NoBrush);
  }
  // The default invalid colour leaves text colours alone; only the Active and Inactive groups are
  // set, so disabled text keeps its palette colour.
  if (textColour.isValid()) {
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      palette.setColor(QPalette::Active, role, textColour);
      palette.setColor(QPalette::Inactive, role, textColour);
    }
  }
  control->setPalette(palette);
}

void ShowPictureThroughControls(QWidget* dialog, QColor textColour, bool keepButtons) {
  if (dialog == nullptr) return;
  // Direct children only, so controls nested inside another child are not changed.
  for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (IsEdit(child)) continue;
    if (keepButtons && qobject_cast<QPushButton*>(child) != nullptr) continue;
    ShowPictureThrough(child, textColour);
  }
}

}  // namespace yarro
