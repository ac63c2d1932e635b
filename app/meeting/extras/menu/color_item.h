#pragma once
// A colour swatch of the rezizodivi colours bar: a disc in the colour, and
// a blue ring around it while it is the chosen one.
#include <QColor>
#include <QSizeF>
#include <QWidget>
#include <functional>

class QPainter;

struct _ColorItemPainter {
  QColor color;
  bool selected = false;
  void paint(QPainter& painter, const QSizeF& size) const;
};

struct _ColorItem {
  QColor color;
  bool selected = false;
  std::function<void(const QColor&)> onTap;

  // 24 x 24.
  QWidget* build(QWidget* parent = nullptr) const;
};
