// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QWidget;

namespace yarro {

// Menus are tables, as their resource templates describe them. An item with
// `items` is a pop-up; an item with id 0 and no text is a separator. Texts
// are UTF-8 and keep their "&" mnemonics. Every command keeps its id, by
// which code and tests find it (MenuCommandById).
struct MenuItemTemplate {
  int id = 0;
  const char* text = "";
  std::vector<MenuItemTemplate> items = {};
};

struct MenuTemplate {
  int id = 0;
  std::vector<MenuItemTemplate> popups = {};
};

// Called with a command's id when it is chosen.
using MenuCommandHandler = std::function<void(int commandId)>;

// Fills `bar` with the template's pop-ups.
void BuildMenuBar(QMenuBar* bar, const MenuTemplate& table, const MenuCommandHandler& onCommand);

// Fills `menu` with the items of one pop-up.
void BuildMenu(QMenu* menu, const MenuItemTemplate& popup, const MenuCommandHandler& onCommand);

// The command `id` among the actions of `root` (a menu bar, a menu or a
// window) and of its menus, at any depth; nullptr when there is none.
QAction* MenuCommandById(const QObject* root, int id);
int MenuCommandId(const QAction* action);  // 0 for a separator or a pop-up

}  // namespace yarro
