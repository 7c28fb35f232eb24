// SPDX-License-Identifier: MIT
#include "platform/ui/menu_template.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace yarro {
namespace {

// The dynamic property that holds each command's id on its action.
constexpr const char* kCommandProperty = "yarroCommandId";

void AddItem(QMenu* menu, const MenuItemTemplate& item, const MenuCommandHandler& onCommand) {
  // Non-empty `items` wins over id and text: the item becomes a submenu built recursively and no
  // id is stored, so MenuCommandId reports 0 for it.
  if (!item.items.empty()) {
    QMenu* popup = menu->addMenu(QString::fromUtf8(item.text));
    BuildMenu(popup, item, onCommand);
    return;
  }
  // An id of 0 without sub-items is a separator, whatever its text.
  if (item.id == 0) {
    menu->addSeparator();
    return;
  }
  QAction* action = menu->addAction(QString::fromUtf8(item.text));
  // Stored on the action so that MenuCommandId and MenuCommandById can find it later.
  action->setProperty(kCommandProperty, item.id);
  const int id = item.id;
  // The lambda holds its own copies of the handler and id, so the caller's handler may go away;
  // with `menu` as context the connection ends when the menu is destroyed.
  QObject::connect(action, &QAction::triggered, menu, [onCommand, id] {
    if (onCommand) onCommand(id);
  });
}

// Depth-first: each action is checked before the actions of its submenu.
QAction* FindIn(const QList<QAction*>& actions, int id) {
  for (QAction* action : actions) {
    if (MenuCommandId(action) == id) return action;
    if (QMenu* sub = action->menu()) {
      if (QAction* found = FindIn(sub->actions(), id)) return found;
    }
  }
  return nullptr;
}

}  // namespace

void BuildMenu(QMenu* menu, const MenuItemTemplate& popup, const MenuCommandHandler& onCommand) {
  for (const MenuItemTemplate& item : popup.items) AddItem(menu, item, onCommand);
}

void BuildMenuBar(QMenuBar* bar, const MenuTemplate& table, const MenuCommandHandler& onCommand) {
  for (const MenuItemTemplate& popup : table.popups) {
    QMenu* menu = bar->addMenu(QString::fromUtf8(popup.text));
    BuildMenu(menu, popup, onCommand);
  }
}

int MenuCommandId(const QAction* action) {
  const QVariant id = action != nullptr ? action->property(kCommandProperty) : QVariant();
  return id.isValid() ? id.toInt() : 0;
}

QAction* MenuCommandById(const QObject* root, int id) {
  // Id 0 is refused because separators and pop-ups all report 0.
  if (root == nullptr || id == 0) return nullptr;
  // The root's own actions are searched first, then those of every descendant widget, which covers
  // menus created as children of a bar.
  if (const auto* widget = qobject_cast<const QWidget*>(root)) {
    if (QAction* found = FindIn(widget->actions(), id)) return found;
  }
  for (const QWidget* child : root->findChildren<QWidget*>()) {
    if (QAction* found = FindIn(child->actions(), id)) return found;
  }
  return nullptr;
}

}  // namespace yarro
