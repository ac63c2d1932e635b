#pragma once
// The body of the grouped pop-up menus (devices, share settings,
// annotation): a rounded panel of groups of rows that scrolls past its
// largest height, the title command with its tag at the bottom, and the
// arrow on one edge.
#include <QColor>
#include <QWidget>
#include <functional>
#include <limits>

#include "app/meeting/extras/menu/conf_menu_data.h"
#include "app/meeting/extras/menu/menu_item_widget.h"
#include "app/shell/controls/arrow_edge.h"

struct ConfSubTitleMenuWidget {
  double width = 0;
  double maxHeight = std::numeric_limits<double>::infinity();
  ConfMenuData menuData;
  std::function<void()> onTitleTap;
  QColor hoverColor{0xFF545459};
  MenuItemTap onItemTap;
  ArrowEdge arrowEdge = ArrowEdge::none;
  QColor backgroundColor{0xFF48484D};

  // Sized by itself: the panel `width` wide, the arrow beside it.
  QWidget* build(QWidget* parent = nullptr) const;
  // The panel's height for its rows, before `maxHeight` cuts it.
  int contentHeight() const;
};
