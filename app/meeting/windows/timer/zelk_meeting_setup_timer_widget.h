#pragma once
// Setting up the meeting's countdown: the duration (3 minutes unless the
// user picks or types another), whether a chime plays at the end, and the
// start control. The duration selector drops below the entry and gives its
// result when it goes away, so a typed duration counts only when it is
// dismissed without a pick. In a float page ("conf_setup_timer_page") the
// start goes to the main meeting engine and the page closes.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/shell/controls/pointer_region.h"
#include "app/shell/controls/tap_slop.h"

class QLineEdit;

class ZelkMeetingTimerSelectorItem : public PointerRegion {
 public:
  static constexpr int kWidth = 185;
  static constexpr int kHeight = 28;

  ZelkMeetingTimerSelectorItem(std::function<void(int)> onTap, int minutes, bool current,
                               QWidget* parent = nullptr);
  int minutes() const { return minutes_; }
  bool isCurrent() const { return current_; }
  bool hovered = false;

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void tap() override;
  void paintEvent(QPaintEvent*) override;

 private:
  std::function<void(int)> onTap_;
  int minutes_;
  bool current_;
};

class ZelkMeetingTimerSelectorWidget : public QWidget {
 public:
  static constexpr int kWidth = 185;
  static constexpr int kHeight = 218;

  // The result goes to `onSelected` (when there is one), then `onClose`
  // runs, both when the selector is destroyed.
  ZelkMeetingTimerSelectorWidget(int currentMinutes, std::function<void(int)> onSelected,
                                 std::function<void()> onClose, QWidget* parent = nullptr);
  ~ZelkMeetingTimerSelectorWidget() override;

  // 3, then 5 to 60 in fives.
  static std::vector<int> itemMinutes();
  bool pickedFromList = false;
  int selectedMinutes = 0;
  bool inputHovered = false;
  QLineEdit* input() const { return input_; }
  // The rows' items, in list order.
  std::vector<ZelkMeetingTimerSelectorItem*> items() const;
  // A tapped item: picked, and the selector closes.
  void pick(int minutes);
  // Asked to go (an item or a click outside); the owner destroys it.
  std::function<void()> requestClose;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;

 private:
  void updateInputBorder();

  std::function<void(int)> onSelected_;
  std::function<void()> onClose_;
  QLineEdit* input_ = nullptr;
  QWidget* list_ = nullptr;
};

class ZelkMeetingSetupTimerWidget : public QWidget {
 public:
  static constexpr int kWidth = 217;
  static constexpr int kHeight = 126;

  ZelkMeetingSetupTimerWidget(std::function<void(int minutes, bool playVoice)> onStart,
                              std::function<void()> onDispose, QWidget* parent = nullptr);
  ~ZelkMeetingSetupTimerWidget() override;

  int durationMinutes = 3;
  bool playVoice = false;
  bool selectorOpen = false;

  // The duration entry's tap: the selector below it, on the panel's window.
  void openSelector();
  // Closes an open selector (its result applies, as for a click outside).
  void closeSelector();
  ZelkMeetingTimerSelectorWidget* selector() const { return selector_; }
  void togglePlayVoice();
  void start();
  bool startEnabled() const { return durationMinutes >= 1; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void rebuild();
  void rebuildSoon();

  std::function<void(int, bool)> onStart_;
  std::function<void()> onDispose_;
  QWidget* entry_ = nullptr;
  QWidget* chime_ = nullptr;
  QWidget* chimeText_ = nullptr;
  QWidget* startButton_ = nullptr;
  QPointer<QWidget> overlay_;
  QPointer<ZelkMeetingTimerSelectorWidget> selector_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The set-up panel in a transparent 272 x 270 float page: a press below the
// panel closes the page.
class ZelkMeetingSetupTimerWindow : public QWidget {
 public:
  static constexpr int kWidth = 272;
  static constexpr int kHeight = 270;

  explicit ZelkMeetingSetupTimerWindow(QWidget* parent = nullptr);
  ZelkMeetingSetupTimerWidget* panel() const { return panel_; }
  QSize sizeHint() const override { return {kWidth, kHeight}; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // The panel at the top, centred in the width the window gives the area
  // (a window narrower than the panel has it at its left edge).
  void resizeEvent(QResizeEvent* event) override;

 private:
  ZelkMeetingSetupTimerWidget* panel_;
  TapSlop belowTap_;
};
