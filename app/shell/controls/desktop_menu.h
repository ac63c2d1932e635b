#pragma once
// The desktop menus: a blurred panel of rows, the rows, the width
// measurement that sizes a menu, and their placement in dialog routes.
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "app/shell/controls/text_style.h"

namespace nav {
class Navigator;
class Route;
}  // namespace nav

struct DeskMenuItem {
  QString text;
  bool enabled = true;
  // Gets the row; its window reaches the route to close.
  std::function<void(QWidget* context)> onTap;
};

struct DeskMenuItemWidget {
  DeskMenuItem item;
  QWidget* build(QWidget* parent = nullptr) const;
};

using MenuItemBuilder = std::function<QWidget*(QWidget* parent)>;

struct DesktopMenu {
  std::vector<MenuItemBuilder> items;
  double width = 0;
  std::function<void(int index)> onItemBuilt;

  QWidget* build(QWidget* parent = nullptr) const;

  static double getMaxWidthOfItem(const QString& text, std::optional<TextStyle> style = {});
  static double getMaxWidthOfItems(const std::vector<QString>& texts,
                                   std::optional<TextStyle> style = {});
};

enum class MenuItemType { confMenuItem = 0, divider = 1 };

// A rule 8 high, line 1 thick, indented 16 at both ends.
struct MenuDivider {
  QWidget* build(QWidget* parent = nullptr) const;
};

namespace DeskMenuDialog {
// Opens `child` at (left, top) with `width` in a dialog route with a
// transparent barrier; `onShow` gets the route's view each time it is built.
const nav::Route* showLocationDialog(nav::Navigator* navigator, MenuItemBuilder child,
                                     std::function<void(QWidget*)> onShow, double left,
                                     double top, double width);
// Where a menu of `itemCount` rows and `width` opens beside an anchor whose
// top-left corner is at `anchor` in window coordinates.
QPointF contextMenuPosition(QPointF anchor, int itemCount, double width);
const nav::Route* showContextMenuDialog(nav::Navigator* navigator, const QWidget* anchor,
                                        const DesktopMenu& menu);
}  // namespace DeskMenuDialog
