#pragma once
// The custom-timer button of the screen-share bar's status strip: an icon,
// the title while there is no timer, the four nixie digits while one runs,
// on a background that shows the timer's phase, and a red animation in its
// last five seconds. It keeps no clock: it redraws when the bar does.
#include <QRectF>
#include <QString>
#include <functional>

#include "app/meeting/service/conf_timer_state.h"
#include "app/shell/controls/pointer_region.h"

class DeskTopBarStateChangeNotifier;
class _DeskTopBarMtTimerState;
class QPainter;
class _TextureLottieState;

struct DeskTopBarMtTimer {
  std::function<void(QRectF)> onTap;
  QString title;
  QString tooltip;
  QString iconPath;
  QString normalBackground;
  QString hoverBackground;
  bool showDigits = false;
  bool isDefault = true;
  ConfTimerFlag flag = ConfTimerFlag::unknown;

  _DeskTopBarMtTimerState* createState(DeskTopBarStateChangeNotifier& bar,
                                       QWidget* parent = nullptr) const;
};

class _DeskTopBarMtTimerState : public PointerRegion {
 public:
  static constexpr int kHeight = 20;
  static constexpr double kTitleWidth = 106;
  static constexpr const char* kRedDance =
      "images/meeting/titlebar/meetingTemplate/mt_title_bg_red_dance.json";
  static constexpr int64_t kDigitCheckMs = 100;

  _DeskTopBarMtTimerState(DeskTopBarMtTimer widget, DeskTopBarStateChangeNotifier& bar,
                          QWidget* parent);
  ~_DeskTopBarMtTimerState() override;
  void rebuild(DeskTopBarMtTimer widget);
  const DeskTopBarMtTimer& widget() const { return widget_; }

  bool hover = false;
  bool lastShowDigits = false;
  // Builds so far; each redraws the surface.
  int builds() const { return builds_; }
  // The red animation's view while it shows.
  QWidget* redAnimation() const;
  // The row's width for the fields: icon, title, digits and the tail gap.
  double rowWidth() const;
  // "images/meeting/titlebar/num/num_<colour>_<digit>.svg".
  static QString digitImage(NixieTubeColor color, int64_t digit);

 protected:
  void pointerEnter() override;
  void pointerExit() override;
  void tap() override;
  void paintEvent(QPaintEvent*) override;
  void paintRow(QPainter& p);

 private:
  void build();

  DeskTopBarMtTimer widget_;
  DeskTopBarStateChangeNotifier& bar_;
  int listener_ = 0;
  int builds_ = 0;
  _TextureLottieState* animation_ = nullptr;
  QWidget* rowLayer_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
