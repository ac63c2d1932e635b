#pragma once
// A label and its value on one line of the meeting detail card: the label
// in a column 62 wide, the value wrapped in the rest of the width; a label
// wider than its column wraps in it.
#include <QString>
#include <QWidget>
#include <vector>

struct DisplayItemWidget {
  double topMargin = 0;
  QString label;
  QString value;
  double labelWidth = kDefaultLabelWidth;

  static constexpr double kDefaultLabelWidth = 62;

  QWidget* build(QWidget* parent = nullptr) const;
};
