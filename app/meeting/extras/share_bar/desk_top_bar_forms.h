#pragma once
// When the screen-share bar window shows which form: expanded (buttons over
// the status strip), collapsed (the strip alone) or the mini float ball,
// and where its window goes. The window draws the form this holds and
// reports its pointer, drags and laid-out sizes; the timers here decide
// the rest: a 3 s hold of the expanded form after start and after each
// recentring, a 200 ms wait before collapsing that any new reason cancels,
// and the minimize hint from the second drag on.
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "platform/engine/scheduler.h"

class DeskTopBarStateChangeNotifier;

// A host event's "enter" or "inside" is missing or no truth value.
class DeskTopBarFormError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

class DeskTopBarForms {
 public:
  using Json = nlohmann::ordered_json;
  static constexpr int64_t kHideDelayMs = 200;
  static constexpr int64_t kFirstHoldMs = 3000;
  static constexpr int64_t kHintDelayMs = 200;
  static constexpr double kMiniSide = 30;

  struct Hooks {
    // The form changed: draw again.
    std::function<void()> redraw;
    // The hide control's rectangle in window coordinates, for the hint.
    std::function<QRectF()> hideControlRect;
    // Show the "Minimize tools" hint at the rectangle; dismiss it.
    std::function<void(QRectF)> showMiniHint;
    std::function<void()> dismissHint;
  };

  DeskTopBarForms(DeskTopBarStateChangeNotifier& bar, Hooks hooks);
  ~DeskTopBarForms();

  // ---- what the window reports -----------------------------------------------------------
  // After the first frame: the expanded form is held for a while.
  void firstFrameDrawn();
  // "conf_show_desktopbar" {"enter"} and "float_page_mouse_inout" {"inside"};
  // DeskTopBarFormError when the flag is missing or no truth value.
  void onShowEvent(const Json& map);
  void onMouseInOut(const Json& map);
  // The pointer entered the status strip of the expanded form (ends the
  // hold) or the collapsed bar (keeps it).
  void statusStripEntered();
  void collapsedBarEntered();
  // Pressing on the drag handle or the strip; releasing or cancelling it.
  void dragPressed();
  void dragReleased();
  // A timer page was just opened from the timer button.
  void timerPageOpened() { timerPageShown_ = true; }
  // The hide button (true) and the float ball (false).
  void enableMiniMode(bool enable);
  void floatBallPressed();
  // The laid-out size of the form drawn, once per change and per new form.
  void sizeReported(QSizeF size);

  // The expanding and collapsing rule.
  void updateShowTop();
  void dispose();

  bool showTop() const { return showTop_; }
  bool miniMode() const { return miniMode_; }
  bool isDragging() const { return isDragging_; }
  int dragCount() const { return dragCount_; }
  bool isEnter() const { return isEnter_; }
  bool isInside() const { return isInside_; }
  bool needResetPosition() const { return needResetPosition_; }
  bool holding() const { return firstTimer_ != 0; }
  // From the second drag on, the hide control turns into the animation.
  bool showsHideAnimation() const { return isDragging_ && dragCount_ > 1; }

 private:
  void initFirstTimer();
  void resetFirstTimer();
  void resetTimer();
  void updateDrag(bool dragging);
  void showMiniToolTips();
  void resetWindowPosition(QSizeF size);
  void redraw();

  DeskTopBarStateChangeNotifier& bar_;
  Hooks hooks_;
  engine::TimerId hideTimer_ = 0;
  engine::TimerId firstTimer_ = 0;
  engine::TimerId hintTimer_ = 0;
  bool isEnter_ = false;
  bool isInside_ = false;
  bool showTop_ = true;
  bool isDragging_ = false;
  int dragCount_ = 0;
  bool timerPageShown_ = false;
  bool miniMode_ = false;
  bool needResetPosition_ = false;
  bool hintShown_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
