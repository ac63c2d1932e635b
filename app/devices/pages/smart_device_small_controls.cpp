/*
 * Draws and drives the small toolbar controls of the meeting pages directly on QWidget, without
 * Qt's ready-made buttons or sliders. The menu rows, toolbar items and image button feed their
 * mouse events to a tap tracker and run the owner's callback once it reports a finished tap. In
 * the volume bar the slider and both buttons change one number through a single function, and the
 * slider reads that number back when it paints. Both pop-ups are a fixed panel 136 high with a
 * pointer 6 high below it.
 */
#include "app/devices/pages/smart_device_small_controls.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/devices/pages/smart_device_page_utils.h"
#include "app/l10n/window_text.h"
#include "app/shell/controls/extended_track_shape.h"

namespace device_link {
namespace {
// The same colour as SmartDeviceBottomTriangle::kColor, so that a panel and its pointer look like
// one shape. Change both together.
const QColor kPanel(0x3F, 0x40, 0x42);
const QColor kBlue(0x4C, 0x88, 0xFF);
const QColor kGrey(0xC9, 0xCD, 0xD4);
// With 24 for each button this makes up the volume panel's 136: 24 + 88 + 24. A new value also
// means a new bar size and new heights for fillPanel and addPointer.
constexpr int kSliderHeight = 88;
constexpr int kThumbRadius = 7;

// Fills only the top panelHeight pixels; the strip below stays unpainted around the pointer.
void fillPanel(QWidget* widget, int panelHeight) {
  QPainter p(widget);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kPanel);
  p.drawRoundedRect(QRectF(0, 0, widget->width(), panelHeight), 6, 6);
}

// A pop-up panel with the pointer centred under it.
void addPointer(QWidget* panel, int panelHeight) {
  // The position is worked out once, so the panel must already have its final width: the 104-wide
  // menu puts the 12-wide pointer at x 46, the 32-wide bar at x 10. The panel owns the pointer as
  // its parent.
  auto* pointer = new SmartDeviceBottomTriangle(panel);
  pointer->move((panel->width() - pointer->width()) / 2, panelHeight);
}

// The volume bar's slider: the loud end at the top.
class VerticalSlider : public QWidget {
 public:
  // Holds no volume of its own: `value` is asked at each paint and arrow key, and `onPosition`
  // receives 0 to 100 with fractions. The owner must call update() after a change, or the thumb
  // stays where it was last drawn.
  VerticalSlider(std::function<int()> value, std::function<void(double)> onPosition,
                 QWidget* parent)
      : QWidget(parent), value_(std::move(value)), onPosition_(std::move(onPosition)) {
    setFixedSize(32, kSliderHeight);
    setObjectName(QStringLiteral("SmartDeviceVolumeSlider"));
    // Reached with Tab, as the UI runtime's slider; a click does not focus it.
    setFocusPolicy(Qt::TabFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The shell's extended track, laid along the slider with its low end at
    // the bottom: it reaches half a thumb past the thumb's travel at both
    // ends, so it is as long as the slider.
    SliderStyle style;
    style.trackHeight = 3;
    style.activeTrackColor = kBlue;
    style.inactiveTrackColor = QColor(0x1F, 0x20, 0x22);
    style.thumbShape = thumbShape();
    const QSizeF along(height(), width());
    // The thumb's centre keeps one radius away from either end, which leaves 88 - 14 = 74 of
    // travel. At volume 50 it lies 7 + 37 = 44 along the track.
    const double travel = along.width() - 2.0 * kThumbRadius;
    const QPointF thumb(kThumbRadius + travel * value_() / 100.0, along.height() / 2);
    SliderTrackPaintContext track;
    track.parentBox = along;
    track.sliderTheme = &style;
    track.thumbCenter = thumb;
    p.save();
    // Turns the horizontal track upright: a point (x, y) lands at (y, height - x), so larger
    // values are higher. restore() drops the rotation, which is why the thumb below does that
    // subtraction itself.
    p.translate(0, height());
    p.rotate(-90);
    trackShape().paint(p, QPointF(), track);
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(width() / 2.0, height() - thumb.x()), kThumbRadius, kThumbRadius);
  }
  // Only the primary button moves the thumb, as with the window's sliders.
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) report(event->position().y());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    // In a move event button() is always none, so the held buttons are tested. Moves keep coming
    // while the pointer is dragged outside the slider; report() clamps them.
    if (event->buttons() & Qt::LeftButton) report(event->position().y());
  }
  // The arrow keys report the position a tenth of the range on, as the UI
  // runtime's slider does on the desktop; it takes no other key and leaves
  // the wheel to the views behind.
  void keyPressEvent(QKeyEvent* event) override {
    double unit = 0;
    switch (event->key()) {
      case Qt::Key_Up: case Qt::Key_Right: unit = kKeyUnit; break;
      case Qt::Key_Down: case Qt::Key_Left: unit = -kKeyUnit; break;
      default: return QWidget::keyPressEvent(event);
    }
    event->accept();
    // Starts from the owner's current volume. The clamp holds the ends: from 95, Up gives 1.05,
    // which is cut to 1 and reported as 100.
    onPosition_(100 * std::clamp(value_() / 100.0 + unit, 0.0, 1.0));
  }

 private:
  static constexpr double kKeyUnit = 0.1;
  // The inverse of the thumb placement in paintEvent: y 7 gives 100, y 44 gives (81 - 44) / 74, so
  // 50, and y 81 gives 0. Anything nearer an end than the thumb's radius counts as that end.
  void report(double y) {
    const double length = height() - 2.0 * kThumbRadius;
    const double value = std::clamp((kThumbRadius + length - y) / length, 0.0, 1.0) * 100;
    onPosition_(value);
  }
  static const extended_track::CustomTrackShape& trackShape() {
    static const extended_track::CustomTrackShape shape;
    return shape;
  }
  // Only its size counts: the track leaves room for it.
  static std::shared_ptr<const SliderComponentShape> thumbShape() {
    static const auto shape = std::make_shared<const CircleThumbShape>(kThumbRadius, 0, 0);
    return shape;
  }
  std::function<int()> value_;
  std::function<void(double)> onPosition_;
};

// A picture that runs `onTap` on a click.
class IconButton : public TapArea {
 public:
  IconButton(QString icon, std::function<void()> onTap, QWidget* parent)
      : TapArea(std::move(onTap), parent), icon_(std::move(icon)) {
    setFixedSize(32, 24);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    // Centred in the 32 by 24 button: 6 free on either side, 2 above and below.
    drawAsset(p, icon_, QRectF((width() - 20) / 2.0, 2, 20, 20));
  }

 private:
  QString icon_;
};

}  // namespace

SmartDeviceBottomTriangle::SmartDeviceBottomTriangle(QWidget* parent) : QWidget(parent) {
  setFixedSize(12, 6);
  // Clicks on the pointer go to what lies under it instead of stopping here.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SmartDeviceBottomTriangle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor::fromRgba(kColor));
  p.drawPolygon(QPolygonF({QPointF(0, 0), QPointF(12, 0), QPointF(6, 6)}));
}

SmartDeviceModeMenuItem::SmartDeviceModeMenuItem(QString icon, QString label,
                                                 std::function<void()> onPress, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), onPress_(std::move(onPress)) {
  setFixedSize(104, 40);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  // paintEvent reads this dynamic property by the same name, so the two strings must stay equal.
  setProperty("icon", icon);
}

void SmartDeviceModeMenuItem::keyPressEvent(QKeyEvent* event) {
  if (!isActivateKey(event)) return QWidget::keyPressEvent(event);
  event->accept();
  if (onPress_) onPress_();
}

void SmartDeviceModeMenuItem::focusInEvent(QFocusEvent* event) {
  // The highlight depends on hasFocus() too, so it is redrawn when focus comes or goes.
  update();
  QWidget::focusInEvent(event);
}

void SmartDeviceModeMenuItem::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

void SmartDeviceModeMenuItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (hovered_ || hasFocus()) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 0x1A));
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 4, 4);
  }
  QFont font = p.font();
  font.setPixelSize(13);
  p.setFont(font);
  const int textWidth = p.fontMetrics().horizontalAdvance(label_);
  // Centres icon, gap and label as one group. A label 40 wide gives (104 - 28 - 4 - 40) / 2 = 16,
  // so the icon starts at 16 and the text at 48.
  const int left = (width() - 28 - 4 - textWidth) / 2;
  drawAsset(p, property("icon").toString(), QRectF(left, 6, 28, 28));
  p.setPen(Qt::white);
  p.drawText(QRect(left + 32, 0, textWidth + 1, height()), Qt::AlignVCenter, label_);
}

void SmartDeviceModeMenuItem::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void SmartDeviceModeMenuItem::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

void SmartDeviceModeMenuItem::mousePressEvent(QMouseEvent* event) {
  // A press the tracker turns down goes to the base class, which ignores it, so the parent gets
  // it.
  if (!tap_.press(event)) return QWidget::mousePressEvent(event);
  event->accept();
}

void SmartDeviceModeMenuItem::mouseMoveEvent(QMouseEvent* event) {
  tap_.move(event);
  QWidget::mouseMoveEvent(event);
}

void SmartDeviceModeMenuItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // release() is tested first, so the tracker sees each left release even when there is no
  // callback. The callback stays the last step because it may close the menu that holds this row.
  if (tap_.release(event) && onPress_) onPress_();
}

SmartDeviceModeMenu::SmartDeviceModeMenu(Choice normal, Choice grid, Choice fullScreen,
                                         QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("SmartDeviceModeMenu"));
  // 8 above, three rows of 40 and 8 below make 136; the pointer takes the other 6.
  setFixedSize(104, 136 + 6);
  struct Row {
    const char* icon;
    QString label;
    Choice choice;
  } rows[] = {
      {"images/smart_device/toolbar_mode_normal.png",
       QString::fromStdString(WindowTexts().smart_device_mode_normal()), normal},
      {"images/smart_device/toolbar_mode_grid.png",
       QString::fromStdString(WindowTexts().smart_device_mode_gallery()), grid},
      {"images/smart_device/toolbar_mode_fullscreen.png",
       QString::fromStdString(WindowTexts().smart_device_mode_fullscreen()), fullScreen},
  };
  int top = 8;
  for (auto& row : rows) {
    auto* item = new SmartDeviceModeMenuItem(
        QString::fromLatin1(row.icon), row.label,
        [this, choice = std::move(row.choice)] {
          if (choice) choice(this);
        },
        this);
    item->move(0, top);
    top += item->height();
  }
  addPointer(this, 136);
}

void SmartDeviceModeMenu::paintEvent(QPaintEvent*) { fillPanel(this, 136); }

SmartDeviceVolumeSlideBar::SmartDeviceVolumeSlideBar(int volume, std::function<void(int)> onChanged,
                                                     QWidget* parent)
    : QWidget(parent), volume_(volume), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("SmartDeviceVolumeSlideBar"));
  setFixedSize(32, 136 + 6);
  up_ = new IconButton(QStringLiteral("images/smart_device/toolbar_volume_up.png"),
                       [this] { volumeUp(); }, this);
  up_->move(0, 0);
  // The slider asks for volume_ through this closure, so the bar holds the one copy and a press on
  // either button moves the thumb as well.
  slider_ = new VerticalSlider([this] { return volume_; },
                               [this](double value) { onSliderPosition(value); }, this);
  slider_->move(0, 24);
  down_ = new IconButton(QStringLiteral("images/smart_device/toolbar_volume_down.png"),
                         [this] { volumeDown(); }, this);
  down_->move(0, 24 + kSliderHeight);
  addPointer(this, 136);
}

void SmartDeviceVolumeSlideBar::paintEvent(QPaintEvent*) { fillPanel(this, 136); }

void SmartDeviceVolumeSlideBar::onSliderPosition(double value) {
  // Each whole number a reported position falls in, once.
  if (value < 0) return;
  // The fraction is cut off: a drag from 59.2 to 59.9 changes nothing, and 100 needs the very top
  // of the travel. The comparison below keeps repeats of the same number from the owner.
  const int volume = static_cast<int>(std::trunc(value));
  if (volume != volume_) take(volume);
}

void SmartDeviceVolumeSlideBar::volumeUp() {
  // At the limit the press is dropped, with no repaint and no callback; volumeDown() does the same
  // at 0.
  if (volume_ < 100) take(volume_ + 1);
}

void SmartDeviceVolumeSlideBar::volumeDown() {
  if (volume_ > 0) take(volume_ - 1);
}

void SmartDeviceVolumeSlideBar::take(int volume) {
  // The one place that changes volume_ after construction. It is stored first, so that an owner
  // calling volume() from the callback gets the new number.
  volume_ = volume;
  slider_->update();
  if (onChanged_) onChanged_(volume);
}

// The initialiser tests the parameter because disabled_ is set later than onPress_. With the
// callback dropped here, the key and release handlers need no disabled check of their own.
SmartDeviceMenuItem::SmartDeviceMenuItem(std::function<void()> onPress, QString icon,
                                         QString label, bool hideBeta, bool disabled,
                                         QWidget* parent)
    : QWidget(parent),
      onPress_(disabled ? nullptr : std::move(onPress)),
      label_(std::move(label)),
      hideBeta_(hideBeta),
      disabled_(disabled) {
  // The 8 above the button gives the badge room: the icon's top is at 8 + 4 = 12, so the badge
  // starts at 5.
  setFixedSize(64, 8 + 52 + 6);
  setCursor(disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
  // A disabled button is no tab stop.
  setFocusPolicy(disabled ? Qt::NoFocus : Qt::TabFocus);
  setProperty("icon", icon);
}

void SmartDeviceMenuItem::keyPressEvent(QKeyEvent* event) {
  if (!isActivateKey(event)) return QWidget::keyPressEvent(event);
  event->accept();
  if (onPress_) onPress_();
}

void SmartDeviceMenuItem::focusInEvent(QFocusEvent* event) {
  update();
  QWidget::focusInEvent(event);
}

void SmartDeviceMenuItem::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

void SmartDeviceMenuItem::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF button(0, 8, 64, 52);
  // The highlight disappears while the item is held, and that is how a press shows. A disabled
  // item still tracks hovering but never lights up.
  if ((hovered_ || hasFocus()) && !pressed_ && !disabled_) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 0x33));
    p.drawRoundedRect(button, 6, 6);
  }
  const QRectF icon((width() - 28) / 2.0, button.top() + 4, 28, 28);
  drawAsset(p, property("icon").toString(), icon);
  QFont font = p.font();
  font.setPixelSize(10);
  p.setFont(font);
  // Only the label fades: the icon is already drawn, and the opacity returns to 1 before the
  // badge.
  p.setOpacity(labelOpacity());
  p.setPen(kGrey);
  p.drawText(QRectF((width() - 48) / 2.0, icon.bottom() + 4, 48, 14), Qt::AlignCenter,
             p.fontMetrics().elidedText(label_, Qt::ElideRight, 48));
  p.setOpacity(1);
  if (!hideBeta_) {
    // The badge over the icon's top, 7 above it.
    const QRectF badge((width() - 22) / 2.0, icon.top() - 7, 22, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x5A, 0x5C, 0x60));
    p.drawRoundedRect(badge, 3, 3);
    font.setPixelSize(8);
    p.setFont(font);
    p.setPen(QColor(0xEB, 0xEC, 0xEE));
    p.drawText(badge, Qt::AlignCenter, QStringLiteral("Beta"));
  }
}

void SmartDeviceMenuItem::enterEvent(QEnterEvent*) {
  hovered_ = true;
  update();
}

void SmartDeviceMenuItem::leaveEvent(QEvent*) {
  hovered_ = false;
  update();
}

// A disabled item takes no press: it goes on to the views behind.
void SmartDeviceMenuItem::mousePressEvent(QMouseEvent* event) {
  // disabled_ is tested first, so the tracker never starts on a disabled item.
  if (disabled_ || !tap_.press(event)) return QWidget::mousePressEvent(event);
  event->accept();
  pressed_ = true;
  update();
}

void SmartDeviceMenuItem::mouseMoveEvent(QMouseEvent* event) {
  // Once the movement cancels the tap, the hover highlight comes back although the button is still
  // held.
  if (tap_.move(event)) {
    pressed_ = false;
    update();
  }
  QWidget::mouseMoveEvent(event);
}

void SmartDeviceMenuItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  pressed_ = false;
  update();
  if (tap_.release(event) && onPress_) onPress_();
}

ClickStateImageWidget::ClickStateImageWidget(QString normal, QString pressed,
                                             std::function<void()> onTap, QWidget* parent)
    : QWidget(parent),
      normal_(std::move(normal)),
      pressed_(std::move(pressed)),
      onTap_(std::move(onTap)) {
  // No size is set here: the picture is drawn into the whole widget, so its size is the owner's
  // choice.
  setCursor(Qt::PointingHandCursor);
}

void ClickStateImageWidget::update(ImageState state) {
  if (state == state_) return;
  state_ = state;
  // The overload with a state hides QWidget::update(), so the plain repaint must be named in full
  // inside this class.
  QWidget::update();
}

void ClickStateImageWidget::paintEvent(QPaintEvent*) {
  QPainter p(this);
  drawAsset(p, shownImage(), QRectF(rect()));
}

void ClickStateImageWidget::mousePressEvent(QMouseEvent* event) {
  if (!tap_.press(event)) return QWidget::mousePressEvent(event);
  event->accept();
  update(ImageState::down);
}

void ClickStateImageWidget::mouseMoveEvent(QMouseEvent* event) {
  // Moved past the tap slop: the tap is cancelled, the button up again.
  if (tap_.move(event)) update(ImageState::up);
  QWidget::mouseMoveEvent(event);
}

void ClickStateImageWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // The result is kept so that the picture is up again before the callback runs. After a cancelled
  // tap it is up already, and update() returns at once.
  const bool tapped = tap_.release(event);
  update(ImageState::up);
  if (tapped && onTap_) onTap_();
}

SmartDeviceDivider::SmartDeviceDivider(QString caption, QWidget* parent)
    : QWidget(parent), caption_(std::move(caption)) {
  setFixedSize(672, 44);
}

void SmartDeviceDivider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = p.font();
  font.setPixelSize(14);
  p.setFont(font);
  const int captionWidth = p.fontMetrics().horizontalAdvance(caption_);
  // Dot, gap, caption, gap, dot. A caption 100 wide makes 124, leaving (672 - 124) / 2 = 274 for
  // each line: the left dot is at 274, the text at 286 and the right dot at 394.
  const int middle = 4 + 8 + captionWidth + 8 + 4;
  const double line = (width() - middle) / 2.0;
  const double y = height() / 2.0;
  const QColor shade(0, 0, 0, 0x26);
  // The gradient spans exactly the filled strip, from clear at the widget's edge to full shade at
  // the dot; the right line mirrors it.
  QLinearGradient in(0, 0, line, 0);
  in.setColorAt(0, Qt::transparent);
  in.setColorAt(1, shade);
  p.fillRect(QRectF(0, y - 0.5, line, 1), in);
  QLinearGradient out(width() - line, 0, width(), 0);
  out.setColorAt(0, shade);
  out.setColorAt(1, Qt::transparent);
  p.fillRect(QRectF(width() - line, y - 0.5, line, 1), out);
  p.setPen(QPen(QColor(0xCE, 0xD0, 0xD8), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(QRectF(line, y - 2, 4, 4), 2, 2);
  p.drawRoundedRect(QRectF(width() - line - 4, y - 2, 4, 4), 2, 2);
  p.setPen(QColor(0x8F, 0x95, 0x9E));
  p.drawText(QRectF(line + 12, 0, captionWidth + 1, height()), Qt::AlignCenter, caption_);
}

}  // namespace device_link
