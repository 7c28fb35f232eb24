// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "platform/ui/window_styles.h"

namespace yarro {

// Dialogs are built from tables, as their resource templates describe them:
// positions and sizes in dialog units, which become pixels at 1.5 px per unit
// both ways (the base units of the dialogs' 9-point font). Every control keeps
// its resource id, by which code and tests find it.

inline constexpr double kPixelsPerDialogUnit = 1.5;
// The dialogs' 9-point font ("宋体" in the templates) at 96 dpi.
inline constexpr int kDialogFontPixels = 12;

// Rounded to the nearest pixel. A rectangle converts its two corners, so
// controls that touch in dialog units touch in pixels.
int DialogUnitsToPixels(int units);
QRect DialogUnitsToPixels(const QRect& units);
QSize DialogUnitsToPixels(const QSize& units);

enum class ControlKind {
  Button,       // push, default push, check box, three-state, radio, group box: by the BS_ type in its style
  Static,       // a text label (SS_ alignment)
  Picture,      // an empty picture frame
  Edit,         // one line (ES_PASSWORD for passwords); with ES_MULTILINE a text box (ES_READONLY: read-only)
  ComboBox,     // CBS_DROPDOWN (editable) or CBS_DROPDOWNLIST; the row's height is its dropped list's
  ProgressBar,
  ListView,     // report view with a header
  RichEdit,     // read-only text whose links are clickable (QTextBrowser::anchorClicked; not followed)
  Placeholder,  // an empty frame that code replaces (a browser pane)
};

// One row of a dialog table. `style` holds the control's style bits; as in a
// resource template a control is visible only with WS_VISIBLE, starts
// disabled with WS_DISABLED, and starts a dialog group with WS_GROUP.
struct ControlTemplate {
  int id = 0;
  ControlKind kind = ControlKind::Static;
  QRect rect;  // dialog units: x, y, width, height
  const char* text = "";  // UTF-8
  WindowStyle style = WS_VISIBLE;
};

struct DialogTemplate {
  int id = 0;
  const char* caption = "";  // UTF-8
  QSize size;  // client area, dialog units
  std::vector<ControlTemplate> controls;
};

// Makes the widget for one row, as a child of `parent`; return nullptr to
// get the standard widget. This is how a dialog puts its skinned controls in
// place of the standard ones (controls/skin_control_maker.h):
//   BuildDialog(this, kUpdateDialog, {{1000, MakeSkinButton}, {1002, MakeSkinButton}});
using ControlMaker = std::function<QWidget*(const ControlTemplate& row, QWidget* parent)>;

// Gives `dialog` the template's caption, client size and font, and creates
// its controls in table order (which is the tab and group order). Each control
// gets its id, style, geometry, text and enabled and visible state from its
// row. Returns the controls in table order.
std::vector<QWidget*> BuildDialog(QWidget* dialog, const DialogTemplate& table,
                                  const std::map<int, ControlMaker>& makers = {});

// The same for one row (for controls added to an existing window).
QWidget* BuildControl(QWidget* parent, const ControlTemplate& row, const ControlMaker& maker = {});

// Resource ids and style bits kept on the widgets.
void SetControlId(QWidget* control, int id);
int ControlId(const QWidget* control);  // 0 when it has none
void SetControlStyle(QWidget* control, WindowStyle style);
WindowStyle ControlStyle(const QWidget* control);  // 0 when it has none

// The control of `dialog` (searched through all its descendants) with `id`,
// or nullptr.
QWidget* ControlById(const QWidget* dialog, int id);
template <class T>
T* ControlById(const QWidget* dialog, int id) {
  return qobject_cast<T*>(ControlById(dialog, id));
}

// The members of the dialog group `control` belongs to, in order, itself
// included: the siblings from the nearest one at or before it that has
// WS_GROUP up to the one before the next with WS_GROUP.
std::vector<QWidget*> DialogGroupOf(QWidget* control);

}  // namespace yarro
