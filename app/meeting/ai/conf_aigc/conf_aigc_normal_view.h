#pragma once
// The tool bar's AI-minutes icon while the minutes are off. The first time
// it is shown it turns three times (at 0, 1.7 and 3.4 s) to draw the eye.
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class AnimationController;

class ConfAigcNormalView : public QWidget {
 public:
  static constexpr int kTurnMs = 700;
  static constexpr int kSecondTurnMs = 1700;
  static constexpr int kThirdTurnMs = 3400;
  static constexpr char kImage[] = "images/meeting/member_window_switch/videoconf_toorbar_aigc_off.png";
  // Its name while turns are left and once it rests after them, so that a script of the host
  // can wait for the resting icon.
  static constexpr char kTurningName[] = "ConfAigcNormalView.turning";
  static constexpr char kRestingName[] = "ConfAigcNormalView.resting";

  ConfAigcNormalView(std::function<void()> onAnimationStart, bool animate, double width = 46,
                     double height = 52, QWidget* parent = nullptr);
  ~ConfAigcNormalView() override;

  // The icon's turn in radians.
  double angle() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void turnAgain();

  std::unique_ptr<AnimationController> rotation_;
  uint64_t secondTurn_ = 0;
  uint64_t thirdTurn_ = 0;
};
