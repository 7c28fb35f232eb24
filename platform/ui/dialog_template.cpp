// SPDX-License-Identifier: MIT
#include "platform/ui/dialog_template.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <cmath>

namespace yarro {
namespace {

// Dynamic property names under which each widget's resource id and style bits are kept;
// ControlById and DialogGroupOf read them back.
constexpr const char* kIdProperty = "yarroControlId";
constexpr const char* kStyleProperty = "yarroControlStyle";

// Families are tried in order, and a pixel size keeps the font the same height whatever the
// screen's dpi.
QFont DialogFont() {
  QFont font;
  font.setFamilies({QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(kDialogFontPixels);
  return font;
}

Qt::Alignment StaticAlignment(WindowStyle style) {
  // SS_CENTERIMAGE centres the text vertically; without it the text sits at the top.
  Qt::Alignment vertical = (style & SS_CENTERIMAGE) != 0 ? Qt::AlignVCenter : Qt::AlignTop;
  // The low two bits pick the horizontal alignment; any value other than SS_CENTER or SS_RIGHT is
  // left-aligned.
  switch (style & 0x3) {
    case SS_CENTER: return Qt::AlignHCenter | vertical;
    case SS_RIGHT: return Qt::AlignRight | vertical;
    default: return Qt::AlignLeft | vertical;
  }
}

QWidget* MakeButton(const ControlTemplate& row, QWidget* parent) {
  const QString text = QString::fromUtf8(row.text);
  switch (ButtonType(row.style)) {
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
      return new QCheckBox(text, parent);
    case BS_3STATE:
    case BS_AUTO3STATE: {
      auto* box = new QCheckBox(text, parent);
      // Three-state types allow the partially-checked state as well.
      box->setTristate(true);
      return box;
    }
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON:
      return new QRadioButton(text, parent);
    case BS_GROUPBOX:
      return new QGroupBox(text, parent);
    default: {
      auto* button = new QPushButton(text, parent);
      // With auto-default off, only a BS_DEFPUSHBUTTON row becomes the default button that Enter
      // presses, rather than whichever button has focus.
      button->setAutoDefault(false);
      button->setDefault(ButtonType(row.style) == BS_DEFPUSHBUTTON);
      return button;
    }
  }
}

QWidget* MakeStandard(const ControlTemplate& row, QWidget* parent) {
  const QString text = QString::fromUtf8(row.text);
  switch (row.kind) {
    case ControlKind::Button:
      return MakeButton(row, parent);
    case ControlKind::Static: {
      auto* label = new QLabel(text, parent);
      label->setAlignment(StaticAlignment(row.style));
      // Word wrap lets a label's text flow over several lines inside its template rectangle.
      label->setWordWrap(true);
      return label;
    }
    case ControlKind::Picture:
    case ControlKind::Placeholder:
      // Pictures and placeholders are bare frames for code to fill or replace later.
      return new QFrame(parent);
    case ControlKind::Edit: {
      // The multi-line box ignores ES_PASSWORD; only the one-line edit masks its text.
      if ((row.style & ES_MULTILINE) != 0) {
        auto* box = new QPlainTextEdit(text, parent);
        box->setReadOnly((row.style & ES_READONLY) != 0);
        return box;
      }
      auto* edit = new QLineEdit(text, parent);
      if ((row.style & ES_PASSWORD) != 0) edit->setEchoMode(QLineEdit::Password);
      edit->setReadOnly((row.style & ES_READONLY) != 0);
      return edit;
    }
    case ControlKind::ComboBox: {
      auto* combo = new QComboBox(parent);
      // Only CBS_DROPDOWN in the low two bits makes the combo editable; every other value gives a
      // selection-only list.
      combo->setEditable((row.style & 0x3) == CBS_DROPDOWN);
      // The insert policy orders entries the user types into an editable combo.
      if ((row.style & CBS_SORT) != 0) combo->setInsertPolicy(QComboBox::InsertAlphabetically);
      return combo;
    }
    case ControlKind::ProgressBar:
      return new QProgressBar(parent);
    case ControlKind::ListView: {
      auto* list = new QTreeWidget(parent);
      // Without root decoration the tree shows a flat list with no expand indicators.
      list->setRootIsDecorated(false);
      return list;
    }
    case ControlKind::RichEdit: {
      auto* textView = new QTextBrowser(parent);
      // Clicked links are neither opened nor followed, so code reacts through anchorClicked.
      textView->setOpenLinks(false);
      textView->setOpenExternalLinks(false);
      textView->setTextInteractionFlags(Qt::TextBrowserInteraction);
      return textView;
    }
  }
  // Reached only for a kind value outside the enumerators.
  return new QWidget(parent);
}

// The first matching type wins; frames, progress bars, lists, browsers and non-editable combos get
// no text.
void ApplyText(QWidget* control, const QString& text) {
  if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(text);
  else if (auto* label = qobject_cast<QLabel*>(control)) label->setText(text);
  else if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setText(text);
  else if (auto* group = qobject_cast<QGroupBox*>(control)) group->setTitle(text);
  else if (auto* box = qobject_cast<QPlainTextEdit*>(control)) box->setPlainText(text);
  else if (auto* combo = qobject_cast<QComboBox*>(control); combo != nullptr && combo->isEditable()) {
    combo->setEditText(text);
  }
}

}  // namespace

int DialogUnitsToPixels(int units) {
  // For example, 7 units × 1.5 = 10.5 rounds to 11; lround rounds halves away from zero, so -7
  // gives -11.
  return static_cast<int>(std::lround(units * kPixelsPerDialogUnit));
}

QRect DialogUnitsToPixels(const QRect& units) {
  // Edges are converted rather than the width: x 7 width 7 gives left 11 and right 21, a width of
  // 10, where the width alone would give 11.
  const int left = DialogUnitsToPixels(units.x());
  const int top = DialogUnitsToPixels(units.y());
  const int right = DialogUnitsToPixels(units.x() + units.width());
  const int bottom = DialogUnitsToPixels(units.y() + units.height());
  return QRect(left, top, right - left, bottom - top);
}

QSize DialogUnitsToPixels(const QSize& units) {
  return QSize(DialogUnitsToPixels(units.width()), DialogUnitsToPixels(units.height()));
}

QWidget* BuildControl(QWidget* parent, const ControlTemplate& row, const ControlMaker& maker) {
  // A maker that returns nullptr, or no maker at all, falls back to the standard widget.
  QWidget* control = maker ? maker(row, parent) : nullptr;
  if (control == nullptr) control = MakeStandard(row, parent);
  // The id and style go on every widget, made by a maker or not, so lookups by id work the same.
  SetControlId(control, row.id);
  SetControlStyle(control, row.style);
  // For example, id 1000 gets the object name "control1000".
  control->setObjectName(QStringLiteral("control%1").arg(row.id));
  QRect geometry = DialogUnitsToPixels(row.rect);
  // A combo box's template height is that of its dropped list; the control
  // itself is as high as one line of it.
  if (qobject_cast<QComboBox*>(control) != nullptr) geometry.setHeight(control->sizeHint().height());
  control->setGeometry(geometry);
  // Text is applied after creation, so widgets from a custom maker also get the row's text if they
  // are one of ApplyText's types.
  ApplyText(control, QString::fromUtf8(row.text));
  control->setEnabled((row.style & WS_DISABLED) == 0);
  // Without WS_VISIBLE the control is explicitly hidden and stays hidden when the dialog is shown.
  control->setVisible((row.style & WS_VISIBLE) != 0);
  return control;
}

std::vector<QWidget*> BuildDialog(QWidget* dialog, const DialogTemplate& table,
                                  const std::map<int, ControlMaker>& makers) {
  dialog->setWindowTitle(QString::fromUtf8(table.caption));
  dialog->setFont(DialogFont());
  // An invalid size, as in a default-made template, leaves the dialog at its current size.
  if (table.size.isValid()) dialog->resize(DialogUnitsToPixels(table.size));
  std::vector<QWidget*> controls;
  QWidget* previous = nullptr;
  for (const ControlTemplate& row : table.controls) {
    auto it = makers.find(row.id);
    // Rows without an entry in `makers` get an empty maker and so the standard widget.
    QWidget* control = BuildControl(dialog, row, it != makers.end() ? it->second : ControlMaker());
    // Chaining setTabOrder pair by pair makes Tab follow table order.
    if (previous != nullptr) QWidget::setTabOrder(previous, control);
    previous = control;
    controls.push_back(control);
  }
  return controls;
}

void SetControlId(QWidget* control, int id) { control->setProperty(kIdProperty, id); }

int ControlId(const QWidget* control) {
  // A null control or a widget never given an id both read as 0.
  const QVariant id = control != nullptr ? control->property(kIdProperty) : QVariant();
  return id.isValid() ? id.toInt() : 0;
}

void SetControlStyle(QWidget* control, WindowStyle style) {
  // Stored as unsigned so that ControlStyle's toUInt reads back the same bits.
  control->setProperty(kStyleProperty, static_cast<unsigned>(style));
}

WindowStyle ControlStyle(const QWidget* control) {
  const QVariant style = control != nullptr ? control->property(kStyleProperty) : QVariant();
  return style.isValid() ? static_cast<WindowStyle>(style.toUInt()) : 0;
}

QWidget* ControlById(const QWidget* dialog, int id) {
  if (dialog == nullptr) return nullptr;
  for (QWidget* child : dialog->findChildren<QWidget*>()) {
    // The isValid check means id 0 matches only widgets that carry the property; findChildren
    // searches all descendants and the first match wins.
    if (child->property(kIdProperty).isValid() && ControlId(child) == id) return child;
  }
  return nullptr;
}

std::vector<QWidget*> DialogGroupOf(QWidget* control) {
  // A control without a parent is its own group; a null control gives a one-element vector holding
  // nullptr.
  QWidget* parent = control != nullptr ? control->parentWidget() : nullptr;
  if (parent == nullptr) return {control};
  std::vector<QWidget*> siblings;
  // Siblings follow the parent's children() order, and windows among the children are skipped.
  for (QObject* child : parent->children()) {
    if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && !widget->isWindow()) {
      siblings.push_back(widget);
    }
  }
  std::size_t self = 0;
  while (self < siblings.size() && siblings[self] != control) ++self;
  // A control that is itself a window is not among the siblings and forms its own group.
  if (self == siblings.size()) return {control};
  std::size_t first = self;
  while (first > 0 && (ControlStyle(siblings[first]) & WS_GROUP) == 0) --first;
  std::vector<QWidget*> group{siblings[first]};
  // Collect forward until the next WS_GROUP sibling: with styles [G, -, G, -, -] and the control
  // at index 3 the group is indices 2 to 4.
  for (std::size_t i = first + 1; i < siblings.size() && (ControlStyle(siblings[i]) & WS_GROUP) == 0; ++i) {
    group.push_back(siblings[i]);
  }
  return group;
}

}  // namespace yarro
