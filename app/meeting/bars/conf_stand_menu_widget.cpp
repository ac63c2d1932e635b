/*
 * Builds the two menu bodies in the same steps: stack the rows in a bare column, fix the column's
 * height to their sum, then wrap it in a MenuPanelFrame. One makes its rows from menu entries, the
 * other from builder functions that the caller supplies.
 */
#include "app/meeting/bars/conf_stand_menu_widget.h"

#include <QVBoxLayout>
#include <cmath>

#include "app/meeting/extras/menu/menu_panel_frame.h"
#include "app/shell/controls/desktop_menu.h"

namespace {

QWidget* column(const char* name) {
  auto* rows = new QWidget;
  rows->setObjectName(QString::fromLatin1(name));
  auto* layout = new QVBoxLayout(rows);
  // With no margins or spacing, the sum that fitHeight() takes is exactly the height the layout
  // needs.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return rows;
}

// The rows' height once each has its own.
void fitHeight(QWidget* rows) {
  int h = 0;
  // Only direct children count, or widgets nested in a row would be added again. A plain widget
  // without a layout has a size hint of -1, so its fixed height counts through minimumHeight():
  // rows fixed at 30, 1 and 30 give 61.
  for (QWidget* row : rows->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    h += std::max(row->minimumHeight(), row->sizeHint().height());
  rows->setFixedHeight(h);
}

}  // namespace

QWidget* ConfStandMenuWidget::build(QWidget* parent) const {
  // Rounded up so that a fractional width loses nothing: 100.2 becomes 101.
  const int w = static_cast<int>(std::ceil(width));
  QWidget* rows = column("ConfStandMenuRows");
  for (const ConfMenuEntry& entry : entries) {
    switch (entry.kind) {
      case ConfMenuEntry::Kind::item:
        rows->layout()->addWidget(
            MenuItemWidget{onItemTap, entry.item, kMenuHover, kMenuBackground}.createState(rows));
        break;
      case ConfMenuEntry::Kind::divider:
        rows->layout()->addWidget(MenuDivider{}.build(rows));
        break;
      // Adds no row, so it takes no height either.
      case ConfMenuEntry::Kind::empty:
        break;
    }
  }
  fitHeight(rows);
  QWidget* framed =
      MenuPanelFrame{w, maxHeight, kMenuBackground, arrowEdge, arrowOffset}.build(rows, parent);
  framed->setObjectName(QStringLiteral("ConfStandMenuWidget"));
  return framed;
}

QWidget* ConfCommonMenuWidget::build(QWidget* parent) const {
  QWidget* rows = column("ConfCommonMenuRows");
  for (const auto& child : children) {
    // The builder must return a widget, as the result is used without a null check.
    QWidget* row = child(rows);
    row->setFixedWidth(width);
    rows->layout()->addWidget(row);
  }
  fitHeight(rows);
  QWidget* framed = MenuPanelFrame{width, std::numeric_limits<double>::infinity(), color, arrowEdge}
                        .build(rows, parent);
  framed->setObjectName(QStringLiteral("ConfCommonMenuWidget"));
  return framed;
}
