// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPoint>
#include <QString>

class QPainter;
class QWidget;

namespace yarro {

// Pictures are the programs' JPEG resources, kept in Qt resource files under
// ":/jpg/<id>.jpg" (picture 174 is ":/jpg/174.jpg"); icons under
// ":/icons/<id>.png". A skin bundle "VOVU.rcc" beside the executable may
// replace any of them: it holds the same paths ("/jpg/<id>.jpg",
// "/icons/<id>.png") and, when present, is looked in first.

// Maps the bundle at `rccPath`; false when it cannot be read. Programs call
// UseSkinBundleBesideExecutable() once at start-up.
bool UseSkinBundle(const QString& rccPath);
bool UseSkinBundleBesideExecutable();
// Forgets a mapped bundle (tests).
void DropSkinBundle();

// The picture, or a null pixmap when neither the bundle nor the program has it.
QPixmap LoadPicture(int id);
QIcon LoadIconResource(int id);

// Draws `picture` unscaled with its top-left corner at `at` (client
// coordinates of `window`), clipped to the window's client area. Where the
// area is larger than the picture nothing is drawn. The common background:
//   void paintEvent(QPaintEvent*) override {
//     QPainter p(this);
//     PaintPicture(p, *this, LoadPicture(174));
//   }
void PaintPicture(QPainter& painter, const QWidget& window, const QPixmap& picture, QPoint at = {0, 0});

// The look of a control standing directly on a dialog's picture: no
// background of its own (a transparent text background and a hollow brush),
// and, when given, its text colour (the updater's white texts). Edits keep
// their own colours: don't pass them here.
void ShowPictureThrough(QWidget* control, QColor textColour = QColor());

// ShowPictureThrough for every control of `dialog` except edits (and, when
// `keepButtons`, except push buttons, which keep their own face).
void ShowPictureThroughControls(QWidget* dialog, QColor textColour = QColor(), bool keepButtons = false);

}  // namespace yarro
