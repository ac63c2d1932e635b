#pragma once
// The title bar's two drawn views: the text-and-icon button of the display
// mode and feedback, and the meeting timer's full form (icon, label, the
// nixie digits on the phase's background, the red pulse in the last five
// seconds).
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/meeting/service/conf_timer_state.h"
#include "app/shell/controls/pointer_region.h"

class _ConfTitleBarButtonState;
class _ConfTitleBarMtTimerState;
class _TextureLottieState;

struct ConfTitleBarButton {
  std::function<void(QRectF)> onClick;
  std::function<void()> onMouseDown;
  QString text;
  QString imageUrl;
  std::optional<QString> disableImageUrl;
  bool enable = true;

  _ConfTitleBarButtonState* createState(QWidget* parent = nullptr) const;
};

class _ConfTitleBarButtonState : public PointerRegion {
 public:
  static constexpr int kHeight = 26;
  explicit _ConfTitleBarButtonState(ConfTitleBarButton widget, QWidget* parent = nullptr);
  void rebuild(ConfTitleBarButton widget);
  const ConfTitleBarButton& widget() const { return widget_; }

  bool pressed = false;
  bool hovered = false;
  QColor _getTextColor() const;
  QString _getImageUrl() const;
  QColor _getBackgroundColor() const;
  void _updateHover(bool value);
  void _updateDown(bool value);

 protected:
  void pointerEnter() override { _updateHover(true); }
  void pointerExit() override { _updateHover(false); }
  void pointerDown(QPointF) override;
  void pointerUp(QPointF) override { _updateDown(false); }
  void tap() override;
  void paintEvent(QPaintEvent*) override;

 private:
  ConfTitleBarButton widget_;
};

struct ConfTitleBarMtTimer {
  std::function<void(QRectF)> onClick;
  QString text;
  QString tipText;
  QString imageUrl;
  QString bgImageUrl;
  QString hoverBgImageUrl;
  bool showNumber = false;
  bool isDefault = true;
  ConfTimerFlag timerFlag = ConfTimerFlag::unknown;
  bool showBgImage = false;
  ConfTemplateTimerNixieTube tube;
  // Asked once each time the timer enters its last five seconds.
  std::function<void()> playCountDown;

  _ConfTitleBarMtTimerState* createState(QWidget* parent = nullptr) const;
};

class _ConfTitleBarMtTimerState : public PointerRegion {
 public:
  static constexpr int kHeight = 26;
  static constexpr double kLabelWidth = 106;
  static constexpr const char* kRedDance =
      "images/meeting/titlebar/meetingTemplate/mt_title_bg_red_dance.json";

  explicit _ConfTitleBarMtTimerState(ConfTitleBarMtTimer widget, QWidget* parent = nullptr);
  ~_ConfTitleBarMtTimerState() override;
  // A new look: in the last seconds each one asks for the count-down sound.
  void rebuild(ConfTitleBarMtTimer widget);
  // Only the digits moved: they redraw by themselves and ask for nothing.
  void updateTube(const ConfTemplateTimerNixieTube& tube);
  const ConfTitleBarMtTimer& widget() const { return widget_; }

  bool hovered = false;
  QString _getBgImageUrl() const;
  double rowWidth() const;
  QWidget* redAnimation() const;

 protected:
  // The pointer came over or left what the timer hears it on.
  void pointerEnter() override;
  void pointerExit() override;
  void tap() override;
  bool event(QEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  // With a background (or the red pulse) the whole box hears the pointer,
  // without one only what the row draws: the icon, the label, the digits.
  bool hears(QPointF at) const;
  void hoverAt(std::optional<QPointF> at);
  void build();
  void askCountDownInLastSeconds() const;
  // A change of `showNumber` in the last seconds draws the timer once more
  // 100 ms later, when the digits have their final place.
  void _checkNixieTubeStatus();
  void paintRow(QPainter& p);

  ConfTitleBarMtTimer widget_;
  bool pointerOver_ = false;
  bool lastShowNumber_ = false;
  _TextureLottieState* animation_ = nullptr;
  QWidget* rowLayer_ = nullptr;
};
