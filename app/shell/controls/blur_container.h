#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

// A rounded panel that blurs what lies behind it and tints it.
class BlurContainer : public QWidget {
 public:
  static constexpr double kSigma = 10;

  // Takes ownership of `child`.
  BlurContainer(QWidget* child, double borderRadius = 8, QColor color = QColor(0xFFC6C6CC),
                QWidget* parent = nullptr);

  QWidget* child() const { return child_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* child_;
  double borderRadius_;
  QColor color_;
  bool capturing_ = false;
};

// Gaussian blur of `image` with edges clamped.
QImage gaussianBlur(const QImage& image, double sigma);
