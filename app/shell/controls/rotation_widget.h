#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include "app/shell/controls/animation_controller.h"

class _RotationWidgetState;

// An image that turns one full turn per second for as long as it is shown.
struct RotationWidget {
  QString image;
  double width = 16;
  double height = 16;

  _RotationWidgetState* createState(QWidget* parent = nullptr) const;
};

class _RotationWidgetState : public QWidget {
 public:
  explicit _RotationWidgetState(RotationWidget widget, QWidget* parent = nullptr);
  ~_RotationWidgetState() override;

  AnimationController& controller() { return controller_; }
  // Angle of the image now, in degrees.
  double angle() const { return controller_.value() * 360; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double width_;
  double height_;
  QImage image_;
  AnimationController controller_;
};
