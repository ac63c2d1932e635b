#pragma once

#include <QString>
#include <QWidget>

#include "app/shell/controls/text_style.h"

// One line of text, cut with an ellipsis where the widget's width ends.
class ElidedLine : public QWidget {
 public:
  ElidedLine(QString text, TextStyle style, QWidget* parent = nullptr);

  QString text;
  TextStyle style;

 protected:
  void paintEvent(QPaintEvent*) override;
};
