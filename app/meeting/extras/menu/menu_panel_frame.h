#pragma once
// The frame of every meeting menu body: a rounded panel around its column of
// rows with 4 of room above and below, scrolling when the rows pass the
// largest height, and the 14 x 7 arrow on one edge in the panel's colour.
#include <QColor>
#include <QWidget>
#include <limits>

#include "app/shell/controls/arrow_edge.h"

struct MenuPanelFrame {
  int width = 0;
  double maxHeight = std::numeric_limits<double>::infinity();
  QColor color{0xFF48484D};
  ArrowEdge arrowEdge = ArrowEdge::none;
  // Moves the arrow sideways from the panel's middle; negative is left.
  int arrowOffset = 0;

  static constexpr int kPadding = 4;

  // Takes the column over; its height is what the rows need. The result
  // has its own size, whatever its place.
  QWidget* build(QWidget* column, QWidget* parent = nullptr) const;
};
