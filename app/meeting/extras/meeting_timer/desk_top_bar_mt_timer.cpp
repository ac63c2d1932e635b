/*
 * Lays out and paints the timer button, and runs its last-seconds animation. A change in the bar
 * or new fields through rebuild() both end in build(), which fits the width to rowWidth() and
 * creates or removes the animation. paintRow() draws icon, title and digits in either mode: called
 * from paintEvent() on top of the background, or from a RowLayer above the animation. rowWidth()
 * and paintRow() add up the same parts, so a changed gap or font has to be changed in both.
 */
#include "app/meeting/extras/meeting_timer/desk_top_bar_mt_timer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "app/meeting/bars/nixie_digits.h"
#include "app/meeting/extras/asset_picture.h"
#include "app/meeting/extras/share_bar/desk_top_bar_state_change_notifier.h"
#include "app/shell/controls/native_lottie.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/scheduler.h"

namespace {

// Draws the timer's row above the animation, which is a child of its own.
class RowLayer : public QWidget {
 public:
  // The layer covers the whole button, so it lets mouse events through; otherwise hover and taps
  // would stop at it.
  RowLayer(std::function<void(QPainter&)> paint, QWidget* parent)
      : QWidget(parent), paint_(std::move(paint)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paint_(p);
  }

 private:
  std::function<void(QPainter&)> paint_;
};


constexpr double kIcon = 14;
constexpr NixieDigitsLook kDigits{5, 10, 2, 2.25, 2.25};

QFont titleFont() {
  QFont font = baseTextStyle(12, 300, Qt::white).font;
  // The base style's own family stays in the list as the fallback where the first one is not
  // installed.
  font.setFamilies({QStringLiteral("PingFang SC"), font.family()});
  return font;
}

}  // namespace

_DeskTopBarMtTimerState* DeskTopBarMtTimer::createState(DeskTopBarStateChangeNotifier& bar,
                                                        QWidget* parent) const {
  return new _DeskTopBarMtTimerState(*this, bar, parent);
}

// The bar is held by reference and used again in the destructor, so it must outlive this widget.
_DeskTopBarMtTimerState::_DeskTopBarMtTimerState(DeskTopBarMtTimer widget,
                                                 DeskTopBarStateChangeNotifier& bar,
                                                 QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)), bar_(bar) {
  setObjectName(QStringLiteral("DeskTopBarMtTimer"));
  setAttribute(Qt::WA_TranslucentBackground);
  setCursor(Qt::ArrowCursor);
  // The callbacks capture this, so they also carry a weak reference to alive_ and do nothing once
  // it has expired.
  std::weak_ptr<bool> alive = alive_;
  listener_ = bar_.addListener([this, alive] {
    if (!alive.expired()) build();
  });
  build();
}

_DeskTopBarMtTimerState::~_DeskTopBarMtTimerState() {
  // Expiring the guard first turns a delayed build that is still waiting into a no-op.
  alive_.reset();
  bar_.removeListener(listener_);
}

QString _DeskTopBarMtTimerState::digitImage(NixieTubeColor color, int64_t digit) {
  return nixieDigitImage(color, digit);
}

// With neither title nor digits the row is 4 + 14 + 8 = 26 wide. A title that measures 200 is held
// to 106, which gives 4 + 14 + 1 + 106 + 8 = 133. The tail is 6 instead of 8 only when digits show
// in the timeout phase.
double _DeskTopBarMtTimerState::rowWidth() const {
  double w = 4 + kIcon;
  if (!widget_.title.isEmpty())
    w += 1 + std::min(kTitleWidth, std::ceil(QFontMetricsF(titleFont()).horizontalAdvance(widget_.title)));
  if (widget_.showDigits) w += 2 + kDigits.width();
  w += widget_.showDigits && widget_.flag == ConfTimerFlag::timeout ? 6 : 8;
  return w;
}

void _DeskTopBarMtTimerState::rebuild(DeskTopBarMtTimer widget) {
  widget_ = std::move(widget);
  build();
}

QWidget* _DeskTopBarMtTimerState::redAnimation() const { return animation_; }

void _DeskTopBarMtTimerState::build() {
  ++builds_;
  // Rounding up keeps a fractional row from being cut; paintRow() splits what is left over between
  // the two sides.
  setFixedSize(static_cast<int>(std::ceil(rowWidth())), kHeight);
  const bool last = widget_.flag == ConfTimerFlag::lessFiveSecond;
  if (last) {
    // Every build in the last seconds asks; the main engine plays the sound
    // only while the timer rings.
    bar_.playTimerCountDownAudio();
    // The delayed build passes here too. Storing the value first means it finds no difference and
    // does not schedule yet another one.
    if (widget_.showDigits != lastShowDigits) {
      lastShowDigits = widget_.showDigits;
      // Once more after the layout, so that the animation gets its size.
      std::weak_ptr<bool> alive = alive_;
      engine::Scheduler::current().singleShot(kDigitCheckMs, [this, alive] {
        if (!alive.expired()) build();
      });
    }
  }
  // The first build has no laid-out size yet.
  const bool sized = !size().isEmpty() && builds_ > 1;
  // The constructor's build counts as 1, so the animation can start with the second build at the
  // earliest, for example the delayed one.
  if (last && sized) {
    if (!animation_) {
      animation_ = TextureLottie{kRedDance, static_cast<double>(width()), static_cast<double>(height())}
                       .createState(this);
      animation_->setObjectName(QStringLiteral("DeskTopBarMtTimerRedDance"));
      animation_->move(0, 0);
      animation_->lower();
      animation_->show();
      // The row stays on top of the animation.
      rowLayer_ = new RowLayer([this](QPainter& p) { paintRow(p); }, this);
      rowLayer_->setObjectName(QStringLiteral("DeskTopBarMtTimerRow"));
      rowLayer_->show();
    }
    rowLayer_->setGeometry(rect());
    rowLayer_->raise();
    rowLayer_->update();
  } else if (animation_) {
    // Both views go together. paintEvent() takes a set animation_ to mean that the layer draws the
    // row, so clearing the pointer hands the drawing back to it.
    delete animation_;
    animation_ = nullptr;
    delete rowLayer_;
    rowLayer_ = nullptr;
  }
  update();
}

void _DeskTopBarMtTimerState::pointerEnter() {
  if (!hover) {
    hover = true;
    update();
  }
  // Asked on every entry, an empty tip too: what an empty one shows is the
  // host's to decide.
  DesktopChannelManager::instance().showToolTip(widget_.tooltip.toStdString(), getWidgetRect(this));
}

void _DeskTopBarMtTimerState::pointerExit() {
  if (hover) {
    hover = false;
    update();
  }
  DesktopChannelManager::instance().hideToolTip();
}

void _DeskTopBarMtTimerState::tap() {
  if (widget_.onTap) widget_.onTap(getWidgetRect(this));
}

void _DeskTopBarMtTimerState::paintEvent(QPaintEvent*) {
  // Over the animation the row layer draws the row.
  if (animation_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  // Only the default form has rounded corners; the other fills its rectangle to the edge.
  const double radius = widget_.isDefault ? 4 : 0;
  clip.addRoundedRect(QRectF(rect()), radius, radius);
  p.setClipPath(clip);
  paintAsset(p, hover ? widget_.hoverBackground : widget_.normalBackground, QRectF(rect()));
  // The clip is meant for the background alone; the row is drawn without it.
  p.setClipping(false);
  paintRow(p);
}

void _DeskTopBarMtTimerState::paintRow(QPainter& p) {
  p.setRenderHint(QPainter::Antialiasing);
  const double row = rowWidth();
  // For a row of 120.5 the widget is 121 wide, so the icon starts at 0.25 + 4 = 4.25.
  double x = (width() - row) / 2 + 4;
  paintAsset(p, widget_.iconPath, QRectF(x, (kHeight - kIcon) / 2, kIcon, kIcon));
  x += kIcon;
  if (!widget_.title.isEmpty()) {
    x += 1;
    const QFont font = titleFont();
    const QFontMetricsF m(font);
    const double w = std::min(kTitleWidth, std::ceil(m.horizontalAdvance(widget_.title)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(x, 0, w, kHeight), Qt::AlignVCenter | Qt::AlignLeft,
               m.elidedText(widget_.title, Qt::ElideRight, w));
    x += w;
  }
  if (!widget_.showDigits) return;
  // The digits come from the bar at paint time and not from the widget's fields, so a repaint
  // shows the bar's current ones. The 2 is the same gap that rowWidth() counts.
  paintNixieDigits(p, bar_.nixieTube(), x + 2, kHeight, kDigits);
}
