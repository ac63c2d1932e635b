#pragma once
// The menu bodies of the float menus: the common menu's rows and dividers
// at an exact width, scrolling past their largest height; and the fixed
// rows of the other menu pages.
#include <QColor>
#include <QWidget>
#include <functional>
#include <limits>
#include <vector>

#include "app/meeting/bars/conf_menu_item.h"
#include "app/meeting/extras/menu/menu_item_widget.h"
#include "app/shell/controls/arrow_edge.h"

inline const QColor kMenuBackground{0xFF48484D};
inline const QColor kMenuHover{0xFF545459};

struct ConfStandMenuWidget {
  std::vector<ConfMenuEntry> entries;
  double width = 100;
  double maxHeight = std::numeric_limits<double>::infinity();
  int arrowOffset = 0;
  ArrowEdge arrowEdge = ArrowEdge::bottom;
  MenuItemTap onItemTap;

  QWidget* build(QWidget* parent = nullptr) const;
};

struct ConfCommonMenuWidget {
  // Built in order, each row as high as it needs.
  std::vector<std::function<QWidget*(QWidget*)>> children;
  ArrowEdge arrowEdge = ArrowEdge::top;
  int width = 0;
  QColor color = kMenuBackground;

  QWidget* build(QWidget* parent = nullptr) const;
};
