#include "app/devices/pages/desktop_smart_device_gallery_change_widget.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/pages/smart_device_page_utils.h"
#include "app/devices/pages/smart_device_small_controls.h"
#include "app/l10n/window_text.h"
#include "app/shell/controls/full_width_track_shape.h"

namespace device_link {
namespace {
constexpr int kArrow = 20;
const QColor kTrack(0x1C, 0x1D, 0x1F);

// An arrow that cannot turn: its still picture.
class StillImage : public QWidget {
 public:
  StillImage(QString image, QWidget* parent) : QWidget(parent), image_(std::move(image)) {
    setFixedSize(kArrow, kArrow);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    drawAsset(p, image_, QRectF(rect()));
  }

 private:
  QString image_;
};

QString arrowImage(const char* side, const char* state) {
  return QStringLiteral("images/ai_meeting_room/img_page_%1_%2.svg")
      .arg(QLatin1String(side), QLatin1String(state));
}

}  // namespace

void GalleryChangeThumbShape::paint(QPainter& p, QPointF centre) const {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF outer(centre.x() - width / 2, centre.y() - height / 2, width, height);
  p.setPen(QPen(QColor(0x2A, 0x5C, 0xC8), borderWidth));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(outer, 11, 11);
  const QRectF inner(centre.x() - (width - borderWidth) / 2,
                     centre.y() - (height - borderWidth) / 2, width - borderWidth,
                     height - borderWidth);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x5A, 0x90, 0xFA));
  p.drawRoundedRect(inner, 11, 11);
  p.setBrush(QColor(0x3A, 0x6E, 0xD8));
  for (double dx : {-2.0, 2.0})
    p.drawRoundedRect(QRectF(centre.x() + dx - 1, centre.y() - 5, 2, 10), 1, 1);
  p.restore();
}

GalleryPageSwitchSlider::GalleryPageSwitchSlider(double value, double max,
                                                 std::function<void(double)> onChanged,
                                                 std::function<void(double)> onChangeEnd,
                                                 QWidget* parent)
    : QWidget(parent),
      value_(value),
      max_(max),
      onChanged_(std::move(onChanged)),
      onChangeEnd_(std::move(onChangeEnd)) {
  setObjectName(QStringLiteral("GalleryPageSwitchSlider"));
  setFixedSize(kWidth, kHeight);
  // Reached with Tab, as the UI runtime's slider; a click does not focus it.
  setFocusPolicy(Qt::TabFocus);
}

double GalleryPageSwitchSlider::calculateThumbWidth(double max) {
  return std::max(22.0, kWidth / max);
}

double GalleryPageSwitchSlider::valueAt(double x) const {
  // The track is the whole width; the thumb's centre stays inside it.
  const double half = calculateThumbWidth(max_) / 2;
  const double span = width() - 2 * half;
  if (span <= 0 || max_ <= 1) return 1;
  return 1 + std::clamp((x - half) / span, 0.0, 1.0) * (max_ - 1);
}

void GalleryPageSwitchSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const GalleryChangeThumbShape thumb{calculateThumbWidth(max_), kHeight, 2};
  const double half = thumb.width / 2;
  const double share = max_ > 1 ? (value_ - 1) / (max_ - 1) : 0;
  const QPointF centre(half + share * (width() - 2 * half), height() / 2.0);
  // The shell's edge-to-edge track, one colour on both sides of the thumb.
  SliderStyle style;
  style.trackHeight = kHeight;
  style.activeTrackColor = kTrack;
  style.inactiveTrackColor = kTrack;
  SliderTrackPaintContext track;
  track.parentBox = QSizeF(size());
  track.sliderTheme = &style;
  track.thumbCenter = centre;
  track.isDiscrete = false;
  full_width_track::CustomTrackShape().paint(p, QPointF(), track);
  thumb.paint(p, centre);
}

void GalleryPageSwitchSlider::setValue(double value) {
  if (dragging_) return;
  value_ = value;
  update();
}

// Only the primary button drags; the others neither move nor send a page.
void GalleryPageSwitchSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = true;
  value_ = valueAt(event->position().x());
  update();
  if (onChanged_) onChanged_(value_);
}

void GalleryPageSwitchSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) return;
  value_ = valueAt(event->position().x());
  update();
  if (onChanged_) onChanged_(value_);
}

void GalleryPageSwitchSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  if (onChangeEnd_) onChangeEnd_(value_);
}

// The arrow keys move a tenth of the range, as the UI runtime's slider does
// on the desktop; it takes no other key.
void GalleryPageSwitchSlider::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Right: case Qt::Key_Up: adjustBy(kKeyUnit); break;
    case Qt::Key_Left: case Qt::Key_Down: adjustBy(-kKeyUnit); break;
    default: return QWidget::keyPressEvent(event);
  }
  event->accept();
}

void GalleryPageSwitchSlider::adjustBy(double unit) {
  // A whole adjustment at once: the change (when there is one) and its end,
  // as a tap on the track.
  const double top = std::max(1.0, max_);
  const double next = std::clamp(value_ + unit * (top - 1.0), 1.0, top);
  const bool changed = next != value_;
  value_ = next;
  update();
  if (changed && onChanged_) onChanged_(value_);
  if (onChangeEnd_) onChangeEnd_(value_);
}

DesktopSmartDeviceGalleryChangeWidget::DesktopSmartDeviceGalleryChangeWidget(
    CurConfInfoModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("DesktopSmartDeviceGalleryChangeWidget"));
  setFixedSize(kWidth, kHeight);
  listener_ = model_.addListener([this] { build(); });
  build();
}

DesktopSmartDeviceGalleryChangeWidget::~DesktopSmartDeviceGalleryChangeWidget() {
  model_.removeListener(listener_);
}

void DesktopSmartDeviceGalleryChangeWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2B, 0x2C, 0x2F));
  p.drawRoundedRect(QRectF(rect()), 6, 6);
}

void DesktopSmartDeviceGalleryChangeWidget::build() {
  const int64_t count = model_.maxPageState->maxPage;
  const int64_t current = model_.curPageState->curPage;
  if (area_ && current == shownPage_ && count == shownCount_) return;
  shownPage_ = current;
  shownCount_ = count;
  buildSliderArea(current, count);
}

void DesktopSmartDeviceGalleryChangeWidget::buildSliderArea(int64_t current, int64_t count) {
  // Replaced later: the change may come from a press inside the old one.
  if (area_) {
    area_->hide();
    area_->deleteLater();
  }
  page_ = current;
  area_ = new QWidget(this);
  area_->setGeometry(rect());
  title_ =
      textLabel(QString::fromStdString(WindowTexts().smart_device_gallery_screens(current, count)),
                12, QColor(0xEB, 0xEC, 0xEE), area_);
  title_->setGeometry(0, 14, kWidth, 18);
  const int rowTop = 46;
  const int gap = (kWidth - 2 * kArrow - GalleryPageSwitchSlider::kWidth) / 4;
  leftEnabled_ = current != 1;
  rightEnabled_ = current != count;
  auto turn = [this](int64_t step) {
    page_ += step;
    model_.onPageSliderChange(true, static_cast<double>(page_));
  };
  left_ = leftEnabled_ ? static_cast<QWidget*>(new ClickStateImageWidget(
                             arrowImage("left", "normal"), arrowImage("left", "press"),
                             [turn] { turn(-1); }, area_))
                       : new StillImage(arrowImage("left", "disable"), area_);
  right_ = rightEnabled_ ? static_cast<QWidget*>(new ClickStateImageWidget(
                               arrowImage("right", "normal"), arrowImage("right", "press"),
                               [turn] { turn(1); }, area_))
                         : new StillImage(arrowImage("right", "disable"), area_);
  left_->setGeometry(gap, rowTop, kArrow, kArrow);
  // A device may report no pages or a page past its count: the slider keeps
  // at least one page (its thumb is the track over the count) and its value
  // inside them.
  const double sliderMax = static_cast<double>(std::max<int64_t>(1, count));
  const double sliderValue = std::clamp(static_cast<double>(current), 1.0, sliderMax);
  // The slider stays while the count does: the page follows a drag without
  // ending it.
  if (slider_ && slider_->max() == sliderMax) {
    slider_->setValue(sliderValue);
  } else {
    delete slider_;
    slider_ = new GalleryPageSwitchSlider(
        sliderValue, sliderMax,
        [this](double value) { model_.onPageSliderChange(false, value); },
        [this](double value) { model_.onPageSliderChange(true, value); }, this);
    slider_->show();
  }
  slider_->raise();
  slider_->move(2 * gap + kArrow, rowTop + (kArrow - GalleryPageSwitchSlider::kHeight) / 2);
  right_->setGeometry(3 * gap + kArrow + GalleryPageSwitchSlider::kWidth, rowTop, kArrow, kArrow);
  area_->show();
}

}  // namespace device_link
