#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "app/shell/controls/animation_controller.h"

class CustomSliderState;

// The slider's value indicator, floating above all other content of the
// window. It covers the window, lets the pointer through, follows the slider
// through its layer link and paints with what the slider stored while painting.
class RenderValueIndicator : public QWidget {
 public:
  RenderValueIndicator(CustomSliderState& state, QWidget* overlay);
  ~RenderValueIndicator() override;

  const Animation& valueIndicatorAnimation() const { return *animation_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointer<CustomSliderState> state_;
  std::unique_ptr<CurvedAnimation> animation_;
  int animationListener_;
  int positionListener_;
};
