#pragma once

#include <QColor>
#include <QFont>

struct TextStyle {
  QFont font;
  QColor color{0, 0, 0};

  TextStyle withColor(const QColor& c) const {
    TextStyle s = *this;
    s.color = c;
    return s;
  }
};
