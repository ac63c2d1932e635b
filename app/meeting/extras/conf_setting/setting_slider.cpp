/*
 * Wraps a themed slider from 0 to 100 in a fixed-size widget, optionally with room for the thumb
 * beyond both ends of the track. The widget is empty until the first apply(), which builds the
 * look, installs it as this widget's theme and creates the inner slider. Later calls rebuild that
 * same slider with the new value, label and callbacks. An event filter on it reports the pointer
 * entering and leaving.
 */
#include "app/meeting/extras/conf_setting/setting_slider.h"

#include <QEvent>
#include <algorithm>
#include <cmath>
#include <memory>

#include "app/meeting/extras/double_ring_slider_thumb_shape.h"
#include "app/meeting/windows/settings/custom_rectangular_slider_value_indicator_shape.h"
#include "app/shell/controls/control_theme.h"
#include "app/shell/controls/slider_shapes.h"

namespace {

// The owner's track in the slider's box, which sits `margin` inside a view
// that leaves the thumb room beyond both ends.
class BoxedTrackShape : public SliderTrackShape {
 public:
  BoxedTrackShape(std::shared_ptr<const SliderTrackShape> track, double margin)
      : track_(std::move(track)), margin_(margin) {}
  // Must shift and shrink just as paint() does, or the reported track and the drawn one would
  // part.
  QRectF getPreferredRect(const SliderStyle& style, QSizeF parentBox, QPointF offset,
                          bool isEnabled, bool isDiscrete) const override {
    return track_->getPreferredRect(style, box(parentBox), offset + QPointF(margin_, 0),
                                    isEnabled, isDiscrete);
  }
  void paint(QPainter& canvas, QPointF offset,
             const SliderTrackPaintContext& context) const override {
    SliderTrackPaintContext inner = context;
    inner.parentBox = box(context.parentBox);
    track_->paint(canvas, offset + QPointF(margin_, 0), inner);
  }

 private:
  // Undoes the widening of the constructor: with a margin of 10, a 220-wide view gives back the
  // 200 asked for. A view narrower than both margins gives 0, not a negative width.
  QSizeF box(QSizeF view) const {
    return QSizeF(std::max(0.0, view.width() - 2 * margin_), view.height());
  }
  std::shared_ptr<const SliderTrackShape> track_;
  double margin_;
};

}  // namespace

// Half the thumb hangs over when it stands at an end, rounded up so that no part of a pixel is
// cut. Just the size is asked for, so empty colours do.
int SettingSlider::thumbOverflow() {
  const QSizeF thumb = DoubleRingSliderThumbShape(QColor(), QColor()).getPreferredSize(true, true);
  return static_cast<int>(std::ceil(thumb.width() / 2));
}

// With thumbPastEnds the widget is wider than `width`, and its track starts overflow_ to the right
// of its left edge; whoever places it has to allow for that.
SettingSlider::SettingSlider(int width, QWidget* parent, bool thumbPastEnds)
    : QWidget(parent), overflow_(thumbPastEnds ? thumbOverflow() : 0) {
  setFixedSize(width + 2 * overflow_, 30);
  config_.min = 0;
  config_.max = 100;
  config_.divisions = 100;
}

void SettingSlider::apply(double value, QString label, const SettingSliderLook& look,
                          std::function<void(double)> onChanged,
                          std::function<void(double)> onChangeEnd) {
  // Read from the parent, not from this widget, which carries the theme installed by the previous
  // apply().
  ControlTheme theme = ControlTheme::of(parentWidget());
  SliderStyle& style = theme.sliderTheme;
  style.trackHeight = 4;
  style.activeTrackColor = look.active;
  style.inactiveTrackColor = look.inactive;
  // The same colours as when enabled, so disabling does not recolour the track.
  style.disabledActiveTrackColor = look.active;
  style.disabledInactiveTrackColor = look.inactive;
  style.thumbShape = std::make_shared<DoubleRingSliderThumbShape>(look.thumbOuter, look.thumbInner);
  style.overlayShape = std::make_shared<CircleOverlayShape>(0);
  std::shared_ptr<const SliderTrackShape> track =
      look.track ? look.track : std::make_shared<RectangularTrackShape>();
  if (overflow_ > 0) track = std::make_shared<BoxedTrackShape>(std::move(track), overflow_);
  style.trackShape = std::move(track);
  style.valueIndicatorShape = std::make_shared<CustomRectangularSliderValueIndicatorShape>();
  style.valueIndicatorColor = look.bubble;
  style.showValueIndicator = ShowValueIndicator::onlyForDiscrete;
  TextStyle text;
  text.font.setPixelSize(12);
  text.color = look.bubbleText;
  style.valueIndicatorTextStyle = text;
  ControlTheme::install(this, theme);
  // A value outside the range is pulled to its nearer end: 120 becomes 100.
  config_.value = std::clamp(value, config_.min, config_.max);
  config_.label = std::move(label);
  config_.onChanged = std::move(onChanged);
  config_.onChangeEnd = std::move(onChangeEnd);
  // Geometry and event filter are set once, with the child; the widget's fixed size keeps them
  // fitting.
  if (!state_) {
    state_ = config_.createState(this);
    state_->setGeometry(rect());
    state_->installEventFilter(this);
  } else {
    state_->rebuild(config_);
  }
}

bool SettingSlider::eventFilter(QObject* watched, QEvent* event) {
  if (watched == state_ && onPointerInside) {
    if (event->type() == QEvent::Enter) onPointerInside(true);
    if (event->type() == QEvent::Leave) onPointerInside(false);
  }
  // Passed on to the base class, so the slider still gets the events watched here.
  return QWidget::eventFilter(watched, event);
}
