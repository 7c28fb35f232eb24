// SPDX-License-Identifier: MIT
#include "account/help_window.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "account/browser_control.h"
#include "account/web_engine_browser.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/pictures.h"
#include "resources/client/client_windows.h"

namespace yarro {
namespace {

// The window's size on opening and the smallest size it can be dragged to.
constexpr QSize kOpeningSize{800, 600};
constexpr QSize kMinimumSize{300, 200};

// Portal pages close their window by sending it to one of these addresses,
// matched in the lower-cased address.
bool IsCloseAddress(const QUrl& target) {
  const QString address = target.toString().toLower();
  return address.contains(QLatin1String("closewindow.shtml")) || address.contains(QLatin1String("http://closewindow"));
}

// The engine honours a page's window.close() only in a window that a page
// opened, or one that has shown a single page ("Scripts may close only the
// windows that were opened by them."): a help window opened by the client
// whose page has moved on would stay open. Where the engine refuses, the
// page is sent to the close address instead, which closes the window as a
// portal page's own close link does.
void LetPagesCloseTheWindow(BrowserControl* browser) {
  auto* engine = qobject_cast<WebEngineBrowser*>(browser);
  if (engine == nullptr) return;
  QWebEngineScript script;
  script.setName(QStringLiteral("yarro-window-close"));
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  script.setSourceCode(QStringLiteral(
      "(function () {"
      "  var close = window.close.bind(window);"
      "  window.close = function () {"
      "    close();"
      "    if (!window.closed) location.href = 'http://closewindow/';"
      "  };"
      "})();"));
  engine->Page()->scripts().insert(script);
}

}  // namespace

HelpWindow::HelpWindow(const QUrl& url, Kind kind, QWidget* owner)
    : DialogBase(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                            Qt::WindowCloseButtonHint),
      kind_(kind),
      url_(url) {
  if (kind_ == Kind::kModeless) setAttribute(Qt::WA_DeleteOnClose);
  // Built without DialogBase::BuildFromTemplate: that fixes the size, and
  // this window is resizable down to its minimum.
  BuildDialog(this, HelpWindowTemplate());
  setMinimumSize(kMinimumSize);
  setWindowIcon(LoadIconResource(IDI_CLIENT));

  BrowserEvents events;
  events.beforeNavigate = [this](const QUrl& target) { return BeforeNavigate(target); };
  events.newWindow = [this] { return OpenNewWindow(); };
  events.windowClosing = [this] { CloseSoon(); };
  events.titleChanged = [this](const QString& title) { FollowTitle(title); };
  pane_.SetEvents(std::move(events));
  pane_.CreateFromPlaceholder(IDC_BROWSER, this);
  LetPagesCloseTheWindow(Browser());

  layout_.SetParent(this);
  if (QWidget* browser = Browser()) {
    layout_.Anchor(browser, 0, {this, EDGE_TOP, 0}, {this, EDGE_LEFT, 0}, {this, EDGE_BOTTOM, 0},
                   {this, EDGE_RIGHT, 0});
    layout_.Apply();
  }
}

HelpWindow::~HelpWindow() = default;

HelpWindow* HelpWindow::OpenBeside(const QRect& opener, const QUrl& url, QWidget* owner) {
  auto* window = new HelpWindow(url, Kind::kModeless, owner);
  window->PlaceAt(opener.translated(kOffsetX, kOffsetY));
  window->show();
  return window;
}

void HelpWindow::PlaceAt(const QRect& geometry) {
  placement_ = geometry;
  placed_ = true;
}

BrowserControl* HelpWindow::Browser() const { return pane_.Browser(); }

void HelpWindow::showEvent(QShowEvent* event) {
  DialogBase::showEvent(event);
  // The show event arrives before the window is put on the screen, so the
  // first placement is where it appears.
  if (!opened_) {
    opened_ = true;
    Open();
  }
}

void HelpWindow::Open() {
  if (placed_) {
    setGeometry(placement_);
  } else {
    resize(kOpeningSize);
    const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
      // move() places the frame, so the frame is what gets centred.
      const QRect area = screen->availableGeometry();
      const QSize frame = frameGeometry().size();
      move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
    }
  }
  layout_.Apply();
  if (!url_.isEmpty()) pane_.Navigate(url_);
}

void HelpWindow::resizeEvent(QResizeEvent* event) {
  DialogBase::resizeEvent(event);
  layout_.Apply();
}

bool HelpWindow::BeforeNavigate(const QUrl& target) {
  if (!IsCloseAddress(target)) return false;
  CloseSoon();
  return true;
}

BrowserControl* HelpWindow::OpenNewWindow() {
  // A modal window blocks every window but its own: the new one is its
  // own so that it stays usable. Otherwise the new window is a sibling and
  // outlives this one.
  QWidget* owner = kind_ == Kind::kModal ? this : parentWidget();
  auto* next = new HelpWindow(QUrl(), Kind::kModeless, owner);
  next->PlaceAt(geometry().translated(kOffsetX, kOffsetY));
  next->show();
  return next->Browser();
}

void HelpWindow::FollowTitle(const QString& title) {
  setWindowTitle(title.isEmpty() ? QString::fromUtf8(HelpWindowTemplate().caption) : title);
}

void HelpWindow::CloseSoon() {
  // Both requests arrive from inside the browser (a navigation being
  // decided, a script running), and a modal window may still be opening:
  // close once control is back in the event loop.
  if (closing_) return;
  closing_ = true;
  QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

}  // namespace yarro
