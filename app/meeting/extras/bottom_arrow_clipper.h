#pragma once
// The clip of the main window's right panel: the panel less a 7 high strip
// at its bottom, with a downward arrow 14 wide whose tip touches the bottom.
#include <QPainterPath>
#include <QSizeF>

struct BottomArrowClipper {
  double arrowLeft = 0;  // the arrow's left end, in the panel

  QPainterPath getClip(const QSizeF& size) const;
};
