#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A small coloured tag with one line of text.
class CustomTagWidget : public QWidget {
 public:
  // The last two values are accepted for the owners' sake and not read.
  CustomTagWidget(QString text, QColor backgroundColor, QColor textColor, double fontSize,
                  double unusedA = 2, double unusedB = 2, QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QFont font() const;

  QString text_;
  QColor backgroundColor_;
  QColor textColor_;
  double fontSize_;
};
