/*
 * Builds the camera panel once, as a fold button, a room picture carrying the arrow ring, and a
 * bottom row with reset and zoom, then keeps it in step with the model. Taps go straight to model
 * commands and nothing here changes the zoom or the enabled flags itself. The model's listener
 * brings changes back through onModelChanged, which rebuilds or repaints just the affected parts.
 * The painted helpers hold callbacks instead of values, so they read the current state at each
 * paint and need an update() call when that state changes.
 */
#include "app/devices/pages/smart_device_camera_control.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/pages/smart_device_page_utils.h"
#include "app/l10n/s.h"
#include "app/l10n/window_text.h"
#include "app/shell/controls/hover_color_svg_button.h"
#include "app/shell/controls/state_arrow_svg_button.h"

namespace device_link {
namespace {
const QColor kPanel(0x2B, 0x2C, 0x2F);
const QColor kPill(0x3F, 0x40, 0x42);
const QColor kLimit(0xC4, 0xC4, 0xC4);
constexpr int kRing = 168;
constexpr int kMiddleWidth = 440;
constexpr int kMiddleHeight = 248;

// The room's picture, grown about its centre with the zoom.
class RoomPicture : public QWidget {
 public:
  RoomPicture(std::function<double()> zoom, QWidget* parent)
      : QWidget(parent), zoom_(std::move(zoom)) {
    setFixedSize(kMiddleWidth, kMiddleHeight);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setClipRect(rect());
    // The zoom is a percentage, so 100 fills the widget exactly. At 150 the scale is 1.5: the
    // picture becomes 660 x 372 and starts at (-110, -62), which keeps its middle in place while
    // the edges fall outside the widget.
    const double scale = zoom_() / 100;
    const QSizeF size(width() * scale, height() * scale);
    drawAsset(p, QStringLiteral("images/smart_device/camera_background.png"),
              QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
  }

 private:
  std::function<double()> zoom_;
};

// The ring under the arrows, with the arcs of the held ones.
class ControlRing : public QWidget {
 public:
  ControlRing(std::function<bool(ArcDirection)> arcShown, QWidget* parent)
      : QWidget(parent), arcShown_(std::move(arcShown)) {
    setFixedSize(kRing, kRing);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    drawAsset(p, QStringLiteral("images/smart_device/camera_big_circle.png"), QRectF(rect()));
    drawAsset(p, QStringLiteral("images/smart_device/camera_small_circle.png"),
              QRectF(40, 40, 88, 88));
    // Both circles above are placed in widget coordinates, so the origin moves to the ring's
    // centre (84, 84) only after them. The arcs are given a direction but no position and rely on
    // this shift.
    p.translate(kRing / 2.0, kRing / 2.0);
    for (ArcDirection d :
         {ArcDirection::left, ArcDirection::right, ArcDirection::top, ArcDirection::bottom})
      if (arcShown_(d)) SmartDeviceGradientArc(d).paint(p);
  }

 private:
  std::function<bool(ArcDirection)> arcShown_;
};

// A dark pill; `paintContent` draws what it holds.
class Pill : public TapArea {
 public:
  Pill(int width, std::function<void(QPainter&)> paintContent, std::function<void()> onTap,
       QWidget* parent)
      : TapArea(std::move(onTap), parent), paintContent_(std::move(paintContent)) {
    setFixedSize(width, 32);
    makeButton();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The pill brightens only if it has a tap handler. The zoom pill is created without one and
    // stays flat, as it merely carries the two icons and the label.
    p.setBrush(highlighted() && onTap_ ? kPill.lighter(130) : kPill);
    p.drawRoundedRect(QRectF(rect()), 16, 16);
    if (paintContent_) paintContent_(p);
  }

 private:
  std::function<void(QPainter&)> paintContent_;
};

// A zoom icon in one colour; a tap sends its command whatever the colour.
class TintedIcon : public TapArea {
 public:
  TintedIcon(QString asset, std::function<QColor()> colour, std::function<void()> onTap,
             QWidget* parent)
      : TapArea(std::move(onTap), parent), asset_(std::move(asset)), colour_(std::move(colour)) {
    setFixedSize(24, 32);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    // The icon is drawn off screen because the tint must affect its own pixels alone. SourceIn
    // keeps the alpha of what is already there and replaces its colour; used directly on the
    // widget it would also recolour the background.
    QImage icon(32, 32, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
      // The inner block ends this painter before the image is drawn by the next one.
      QPainter ip(&icon);
      drawAsset(ip, asset_, QRectF(0, 0, 32, 32));
      ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
      ip.fillRect(icon.rect(), colour_());
    }
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The 32 x 32 image is reduced to 16 x 16, centred in the 24 x 32 tap area.
    p.drawImage(QRectF(4, 8, 16, 16), icon);
  }

 private:
  QString asset_;
  std::function<QColor()> colour_;
};

}  // namespace

// The order of arrows_ does not matter to the lookups, which search by direction. Each entry ties
// a direction to its picture and to the model member function that moves the camera that way.
SmartDeviceCameraControl::SmartDeviceCameraControl(CurConfInfoModel& model,
                                                   std::function<void()> onFold, QWidget* parent)
    : QWidget(parent),
      model_(model),
      onFold_(std::move(onFold)),
      arrows_{Arrow{ArcDirection::top, "images/smart_device/camera_up_arrow.svg",
                    &CurConfInfoModel::ptzUp},
              Arrow{ArcDirection::bottom, "images/smart_device/camera_down_arrow.svg",
                    &CurConfInfoModel::ptzDown},
              Arrow{ArcDirection::left, "images/smart_device/camera_left_arrow.svg",
                    &CurConfInfoModel::ptzLeft},
              Arrow{ArcDirection::right, "images/smart_device/camera_right_arrow.svg",
                    &CurConfInfoModel::ptzRight}} {
  setObjectName(QStringLiteral("SmartDeviceCameraControl"));
  setFixedSize(kWidth, kHeight);
  _buildTopArea();
  _buildMiddleContent();
  _buildBottomControlMenu();
  // Registered last, because onModelChanged uses the picture, the zoom label and both zoom icons
  // without null checks.
  listener_ = model_.addListener([this] { onModelChanged(); });
}

// The listener captures this, so it has to be gone before the widget is. The model is held by
// reference and must outlive the panel.
SmartDeviceCameraControl::~SmartDeviceCameraControl() { model_.removeListener(listener_); }

void SmartDeviceCameraControl::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kPanel);
  // Only the top corners are rounded.
  p.drawRoundedRect(QRectF(0, 0, width(), height() + 12), 12, 12);
}

void SmartDeviceCameraControl::_buildTopArea() {
  auto* top = new QWidget(this);
  top->setGeometry((kWidth - 168) / 2, 0, 168, 56);
  HoverColorSvgButton fold;
  fold.svgAsset = QStringLiteral("images/smart_device/toolbar_folded.svg");
  fold.normalColor = QColor(0xC4, 0xC4, 0xC4);
  fold.hoverColor = Qt::white;
  fold.downColor = QColor(0x4C, 0x88, 0xFF);
  fold.cursor = Qt::PointingHandCursor;
  fold.onTap = [this] {
    if (onFold_) onFold_();
  };
  fold_ = fold.createState(top);
  // The button takes its own size first; centring it in the 168 wide strip on the next line needs
  // the final width.
  fold_->adjustSize();
  fold_->move((168 - fold_->width()) / 2, 6);
  auto* caption = textLabel(
      QString::fromStdString(windowText("smart_device_home_camera_control", "Camera control")), 14,
      QColor(0xEB, 0xEC, 0xEE), top);
  caption->setGeometry(0, 30, 168, 20);
}

void SmartDeviceCameraControl::_buildMiddleContent() {
  picture_ = new RoomPicture([this] { return model_._curCameraZoomSize; }, this);
  picture_->move((kWidth - kMiddleWidth) / 2, 56);
  // The ring is a child of the picture and the arrows are children of the ring, so the ring must
  // exist before the loop below creates the buttons.
  ring_ = new ControlRing([this](ArcDirection d) { return arcShown(d); }, picture_);
  ring_->move((kMiddleWidth - kRing) / 2, (kMiddleHeight - kRing) / 2);
  for (Arrow& arrow : arrows_) buildArrow(arrow);
  // Records the zoom the picture starts with, so that the first model change does not refresh
  // picture and label for nothing.
  shownZoom_ = model_._curCameraZoomSize;
}

// Serves both the first build and later changes of the enabled flag. The handlers keep a reference
// to the arrow, which holds because arrows_ is a fixed array inside this widget; entries must not
// be moved to a container that reallocates.
void SmartDeviceCameraControl::buildArrow(Arrow& arrow) {
  arrow.enabled = enabled(arrow.direction);
  StateArrowSvgButton button;
  button.enable = arrow.enabled;
  button.svgAsset = QString::fromLatin1(arrow.asset);
  // The press shows the arc only while enabled; the release always sends
  // one step, so a click on a red arrow still moves the camera.
  button.onTapDown = [this, &arrow](QPointF) {
    // The flag lives in the Arrow and not in the button, so it survives a rebuild during a press.
    // The ring reads it through arcShown when it repaints.
    arrow.arcHidden = false;
    ring_->update();
  };
  button.onTapUp = [this, &arrow](QPointF) {
    arrow.arcHidden = true;
    ring_->update();
    (model_.*arrow.step)();
  };
  if (arrow.button) {
    // An existing button takes the new configuration in place and keeps its position, so the
    // placement below runs only once per arrow.
    arrow.button->rebuild(button);
    return;
  }
  arrow.button = button.createState(ring_);
  arrow.button->adjustSize();
  const QSize size = arrow.button->size();
  // Top and left sit 14 pixels from the ring's edge. Bottom and right subtract the button's own
  // size to get the same margin: a button 20 high would go to 168 - 14 - 20 = 134.
  switch (arrow.direction) {
    case ArcDirection::top: arrow.button->move(78, 14); break;
    case ArcDirection::bottom: arrow.button->move(78, kRing - 14 - size.height()); break;
    case ArcDirection::left: arrow.button->move(14, 78); break;
    case ArcDirection::right: arrow.button->move(kRing - 14 - size.width(), 78); break;
    case ArcDirection::unknown: break;
  }
}

void SmartDeviceCameraControl::_buildBottomControlMenu() {
  auto* menu = new QWidget(this);
  menu->setGeometry((kWidth - 400) / 2, kHeight - 66, 400, 66);
  reset_ = new Pill(
      82,
      [](QPainter& p) {
        drawAsset(p, QStringLiteral("images/smart_device/toolbar_reset.png"),
                  QRectF(16, 8, 16, 16));
        QFont font = p.font();
        font.setPixelSize(13);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(36, 0, 40, 32), Qt::AlignVCenter,
                   QString::fromStdString(windowText("qetv_camera_reset", "Reset")));
      },
      [this] { model_.ptzReset(); }, menu);
  zoom_ = new Pill(124, nullptr, nullptr, menu);
  // Centres the two pills with an 8 pixel gap as one group: (400 - 214) / 2 = 93, so reset starts
  // at 93 and the zoom pill at 183.
  const int left = (400 - 82 - 8 - 124) / 2;
  reset_->move(left, (66 - 32) / 2);
  zoom_->move(left + 82 + 8, (66 - 32) / 2);
  zoomOut_ = new TintedIcon(QStringLiteral("images/smart_device/icon_toolbar_zoom_out.svg"),
                            [this] { return zoomOutColor(); },
                            [this] { model_.ptzZoomOut(); }, zoom_);
  zoomOut_->move(8, 0);
  zoomLabel_ = textLabel(zoomText(), 13, Qt::white, zoom_);
  // The label fills the space between the icons: zoom out covers 8 to 32, the label 32 to 92, and
  // zoom in 92 to 116, leaving 8 at the right end.
  zoomLabel_->setGeometry(32, 0, 60, 32);
  zoomIn_ = new TintedIcon(QStringLiteral("images/smart_device/toolbar_zoom_in.png"),
                           [this] { return zoomInColor(); },
                           [this] { model_.ptzZoomIn(); }, zoom_);
  zoomIn_->move(124 - 8 - 24, 0);
}

void SmartDeviceCameraControl::onModelChanged() {
  // Arrows whose flag is unchanged are left alone, so a notification about something else does not
  // touch their buttons.
  for (Arrow& arrow : arrows_)
    if (enabled(arrow.direction) != arrow.enabled) buildArrow(arrow);
  if (model_._curCameraZoomSize != shownZoom_) {
    shownZoom_ = model_._curCameraZoomSize;
    picture_->update();
    zoomLabel_->setText(zoomText());
  }
  // Their colours are looked up while painting and no shown value is kept for comparison, so both
  // icons repaint on every notification.
  zoomIn_->update();
  zoomOut_->update();
}

bool SmartDeviceCameraControl::enabled(ArcDirection direction) const {
  switch (direction) {
    case ArcDirection::top: return model_.upEnableState->enable;
    case ArcDirection::bottom: return model_.downEnableState->enable;
    case ArcDirection::left: return model_.leftEnableState->enable;
    case ArcDirection::right: return model_.rightEnableState->enable;
    case ArcDirection::unknown: break;
  }
  return false;
}

_StateArrowSvgButtonState* SmartDeviceCameraControl::arrow(ArcDirection direction) const {
  for (const Arrow& arrow : arrows_)
    if (arrow.direction == direction) return arrow.button;
  return nullptr;
}

bool SmartDeviceCameraControl::arcShown(ArcDirection direction) const {
  for (const Arrow& arrow : arrows_)
    if (arrow.direction == direction) return !arrow.arcHidden;
  return false;
}

QString SmartDeviceCameraControl::zoomText() const {
  // The fraction is cut off, not rounded: 129.9 reads "129%".
  return QString::number(static_cast<int64_t>(std::trunc(model_._curCameraZoomSize))) + "%";
}

QColor SmartDeviceCameraControl::zoomInColor() const {
  return model_.zoomInState->enable ? QColor(Qt::white) : kLimit;
}

QColor SmartDeviceCameraControl::zoomOutColor() const {
  return model_.zoomOutState->enable ? QColor(Qt::white) : kLimit;
}

}  // namespace device_link
