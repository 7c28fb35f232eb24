// SPDX-License-Identifier: MIT
#include "tools/gallery/gallery_pieces.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>
#include <QTreeWidget>

#include "controls/skin_button.h"
#include "controls/skin_check_box.h"
#include "controls/skin_edit.h"
#include "platform/ui/anchor_layout.h"
#include "platform/ui/pictures.h"

namespace yarro {
namespace {

// The dialogs' background colour behind every control: RGB(231,231,214).
const QColor kDialogBackground(231, 231, 214);
// The picture that AnchoredWindow's paintEvent loads and draws over the dialog colour.
constexpr int kSignInPicture = 174;

// A dialog-coloured page holding one control, as a dialog shows it.
class Page : public QWidget {
 public:
  // The page is sized directly rather than by a layout, and auto-fill paints its Window role in
  // the dialog colour. Qt passes the page's font on to its child controls, so each grabbed control
  // uses the 12-pixel font, falling back to the second family where the first is missing.
  explicit Page(QSize size) {
    resize(size);
    setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, kDialogBackground);
    setPalette(palette);
    QFont font;
    font.setFamilies({QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPixelSize(12);
    setFont(font);
  }
};

void Hover(QWidget* widget) {
  // All three positions are the same local point (2, 2), which lies inside each control's
  // rectangle. sendEvent delivers the event synchronously, so the hover state is set before the
  // grab that follows.
  QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
  QApplication::sendEvent(widget, &enter);
}

// The image outlives the page, which each shot function destroys when it goes out of scope.
QImage Grab(QWidget& page) { return page.grab().toImage(); }

// A page like the main window's history page: list over the top half, a
// detail line under it, the message text down to a back button at the
// bottom right.
class AnchoredWindow : public QWidget {
 public:
  AnchoredWindow() {
    auto* list = new QTreeWidget(this);
    list->setHeaderLabels({QStringLiteral("类型"), QStringLiteral("日期"), QStringLiteral("时间"),
                           QStringLiteral("标题")});
    auto* line = new QLabel(QStringLiteral("详情请点击:"), this);
    line->setAutoFillBackground(true);
    auto* text = new QLabel(QStringLiteral("系统消息"), this);
    text->setAutoFillBackground(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* back = new SkinButton(QStringLiteral("返回"), this);
    layout_.SetParent(this);
    // Each anchor gives the top, left, bottom and right as an edge of a widget plus an offset. At
    // 400 x 300 the list spans y 0 to 150 and the detail line y 150 to 170. The button spans x 316
    // to 394 and y 268 to 294. The text fills y 170 to 264, four pixels above the button.
    layout_.Anchor(list, 0, {this, EDGE_TOP, 0}, {this, EDGE_LEFT, 0}, {this, EDGE_VCENTER, 0},
                   {this, EDGE_RIGHT, 0});
    layout_.Anchor(line, 0, {this, EDGE_VCENTER, 0}, {this, EDGE_LEFT, 0}, {this, EDGE_VCENTER, 20},
                   {this, EDGE_RIGHT, 0});
    // The button first, so the text above it can hang from it.
    layout_.Anchor(back, 0, {this, EDGE_BOTTOM, -32}, {this, EDGE_RIGHT, -84}, {this, EDGE_BOTTOM, -6},
                   {this, EDGE_RIGHT, -6});
    layout_.Anchor(text, 0, {line, EDGE_BOTTOM, 0}, {this, EDGE_LEFT, 0}, {back, EDGE_TOP, -4},
                   {this, EDGE_RIGHT, 0});
  }

 protected:
  // Every anchor is re-applied on each resize, including the resize done before show, so the
  // children are in place when a shot is taken.
  void resizeEvent(QResizeEvent*) override { layout_.Apply(); }
  // The fill comes first, so any area the picture leaves uncovered still shows the dialog colour.
  // The two labels fill their own backgrounds over the picture.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), kDialogBackground);
    PaintPicture(painter, *this, LoadPicture(kSignInPicture));
  }

 private:
  AnchorLayout layout_;
};

}  // namespace

std::vector<GalleryShot> ButtonShots() {
  std::vector<GalleryShot> shots;
  const char* states[] = {"normal", "hover", "pressed", "focused", "disabled"};
  for (const char* state : states) {
    // Each state gets a new page, so nothing set for one shot carries into the next; the button is
    // destroyed with its page at the end of the iteration.
    Page page(QSize(100, 34));
    auto* button = new SkinButton(QStringLiteral("确定"), &page);
    button->setGeometry(5, 5, 90, 24);
    page.show();
    const QString name = QString::fromLatin1(state);
    if (name == QLatin1String("hover")) Hover(button);
    if (name == QLatin1String("pressed")) button->setDown(true);
    // The window is activated before setFocus, since a widget only has focus inside the active
    // window.
    if (name == QLatin1String("focused")) {
      page.activateWindow();
      button->setFocus();
    }
    if (name == QLatin1String("disabled")) button->setEnabled(false);
    // The state name becomes the file name, for example button_disabled.png. "normal" matches no
    // branch and is grabbed as built.
    shots.push_back({QStringLiteral("button_%1.png").arg(name), Grab(page)});
  }
  return shots;
}

std::vector<GalleryShot> CheckBoxShots() {
  struct State {
    bool enabled;
    bool pressed;
    int check;
    bool hovering;
  };
  // One state for each picture, 151 to 158.
  const State states[] = {{false, false, 0, false}, {true, true, 1, false}, {false, false, 1, true},
                          {true, false, 0, true},   {true, false, 2, false}, {true, false, 0, false},
                          {true, true, 0, false},   {true, false, 1, false}};
  std::vector<GalleryShot> shots;
  for (const State& state : states) {
    Page page(QSize(130, 24));
    // The three-state style lets SetCheck take 2 as well as 0 and 1.
    auto* box = new SkinCheckBox(QStringLiteral("自动登录"), &page, BS_AUTO3STATE);
    box->setGeometry(4, 2, 122, 20);
    page.show();
    box->SetCheck(state.check);
    box->setEnabled(state.enabled);
    if (state.hovering) Hover(box);
    box->setDown(state.pressed);
    // The shot is named after the picture the control chose, such as checkbox_155.png, not after
    // the state that was set.
    shots.push_back({QStringLiteral("checkbox_%1.png").arg(box->CurrentPicture()), Grab(page)});
  }
  return shots;
}

std::vector<GalleryShot> EditShots() {
  Page page(QSize(160, 32));
  auto* edit = new SkinEdit(&page);
  edit->setText(QStringLiteral("cafe_account"));
  edit->setGeometry(5, 5, 150, 22);
  page.show();
  return {{QStringLiteral("edit.png"), Grab(page)}};
}

// Each size gets its own window, resized before it is shown so the first layout already uses that
// size; a 640 x 480 entry gives anchored_640x480.png.
std::vector<GalleryShot> AnchoredWindowShots(const std::vector<QSize>& sizes) {
  std::vector<GalleryShot> shots;
  for (const QSize& size : sizes) {
    AnchoredWindow window;
    window.resize(size);
    window.show();
    shots.push_back({QStringLiteral("anchored_%1x%2.png").arg(size.width()).arg(size.height()), Grab(window)});
  }
  return shots;
}

}  // namespace yarro
