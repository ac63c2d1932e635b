#pragma once
// A label and its value on one line of the meeting detail card: the label
// in a column 62 wide (wider when a card's labels need it), the value
// wrapped in the rest of the width.
#include <QString>
#include <QWidget>
#include <vector>

struct DisplayItemWidget {
  double topMargin = 0;
  QString label;
  QString value;
  double labelWidth = kDefaultLabelWidth;

  static constexpr double kDefaultLabelWidth = 62;
  // The column that fits each label on one line, never below the default.
  static double labelColumnFor(const std::vector<QString>& labels);

  QWidget* build(QWidget* parent = nullptr) const;
};
