#pragma once
// A label and its value on one line of the meeting detail card: the label
// in a 62-wide column, the value wrapped in the rest of the width.
#include <QString>
#include <QWidget>

struct DisplayItemWidget {
  double topMargin = 0;
  QString label;
  QString value;

  QWidget* build(QWidget* parent = nullptr) const;
};
