/*
 * Turns a ConfToolBarButton description into a live widget and keeps its look in step with the
 * pointer. build() makes the whole content: image and label through buildLook(), then the arrow,
 * then the extra children. A hover or press change sets a flag and redoes buildLook() alone, so
 * the arrow and the children survive it. Pictures and colours are worked out afresh from the
 * description and the flags whenever they are needed. Events on the arrow reach the button through
 * its event filter, which keeps an arrow press from drawing the button as pressed.
 */
#include "app/meeting/bars/conf_tool_bar_button.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "app/shell/controls/desktop_hover_button.h"
#include "app/shell/controls/hover_image_button.h"
#include "app/shell/controls/image_loader.h"

namespace {

const QColor kGreyed(0x55B4BAC8);
constexpr int kImage = 26;

// For MoreArr::down and "n" this gives images/meeting/toolbar/videoconf_toolbar_arrow_down_n.svg.
// A value other than down yields "up", even none, so build() tests for none before it makes an
// arrow.
QString arrowImage(MoreArr arr, const char* suffix) {
  return QStringLiteral("images/meeting/toolbar/videoconf_toolbar_arrow_%1_%2.svg")
      .arg(arr == MoreArr::down ? "down" : "up", suffix);
}

}  // namespace

_ConfToolBarButtonState* ConfToolBarButton::createState(QWidget* parent) const {
  return new _ConfToolBarButtonState(*this, parent);
}

_ConfToolBarButtonState::_ConfToolBarButtonState(ConfToolBarButton widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)) {
  setObjectName(QStringLiteral("ConfToolBarButton"));
  setFixedSize(kWidth, kHeight);
  build();
}

void _ConfToolBarButtonState::rebuild(ConfToolBarButton widget) {
  widget_ = std::move(widget);
  build();
}

QString _ConfToolBarButtonState::_getImageUrl() const {
  if (!widget_.enabled) return widget_.disableImage.value_or(widget_.normalImage);
  if (pressed) return widget_.pressedImage;
  if (hover) return widget_.hoverImage;
  return widget_.normalImage;
}

QString _ConfToolBarButtonState::_getImagePath() const {
  if (!widget_.enabled && !widget_.disableImage) return widget_.normalImage;
  // Hovering a selected button keeps its selected image.
  if (widget_.selected && !pressed) return widget_.normalImage;
  return _getImageUrl();
}

std::optional<QColor> _ConfToolBarButtonState::_getImageTint() const {
  if (!widget_.enabled && !widget_.disableImage) return kGreyed;
  return std::nullopt;
}

QColor _ConfToolBarButtonState::_getTextColor() const {
  if (!widget_.enabled) return kGreyed;
  if (pressed) return QColor(0x99B4BAC8);
  if (widget_.selected) return Qt::white;
  return QColor(0xCCB4BAC8);
}

// The order decides: pressed beats selected and selected beats hover, so hovering a selected
// button leaves its background alone and a press still shows.
QColor _ConfToolBarButtonState::_getBackgroundColor() const {
  if (!widget_.enabled) return Qt::transparent;
  if (pressed) return QColor(0xFF2D2F36);
  if (widget_.selected) return QColor(0xFF454A55);
  if (hover) return QColor(0xFF363840);
  return Qt::transparent;
}

// build() reads index 0, 1 and 2 as normal, hover and down, so the order must stay. With only
// selected set the suffixes are n, s_h and s_d; with only selectedArrow set they are selected,
// selected and d.
std::vector<QString> _ConfToolBarButtonState::arrowImages() const {
  const MoreArr arr = widget_.moreArr;
  const QString normal = arrowImage(arr, widget_.selectedArrow ? "selected" : "n");
  const QString hovered = widget_.selectedArrow ? arrowImage(arr, "selected")
                          : widget_.selected    ? arrowImage(arr, "s_h")
                                                : arrowImage(arr, "h");
  const QString down = widget_.selected ? arrowImage(arr, "s_d") : arrowImage(arr, "d");
  return {normal, hovered, down};
}

TextStyle _ConfToolBarButtonState::labelStyle() const {
  // A label wider than its cell (the member count in English, in a font
  // wider than the one the sizes were chosen for) takes smaller type until it
  // fits with room to spare on both sides, so that it stays whole and never
  // runs into the next button's label.
  double size = widget_.fontSize;
  TextStyle style = baseTextStyle(size, 400, _getTextColor());
  // The room is 66 - 2 * 2 = 62. From size 10 the steps are 9.5, 9 and so on down to 7. A
  // description that asks for 7 or less is left as it is, and buildLook() caps the view of a label
  // that is still too wide at the button's width.
  while (size > kMinLabelSize &&
         QFontMetricsF(style.font).horizontalAdvance(widget_.label) > kWidth - 2 * kLabelInset) {
    size -= 0.5;
    style = baseTextStyle(size, 400, _getTextColor());
  }
  return style;
}

void _ConfToolBarButtonState::build() {
  for (QWidget* child : children_) delete child;
  children_.clear();
  delete arrow_;
  // The block below is skipped when the new description has no arrow, while eventFilter() and
  // arrow() go on reading this pointer.
  arrow_ = nullptr;
  buildLook();
  if (widget_.moreArr != MoreArr::none) {
    const std::vector<QString> images = arrowImages();
    HoverImageButton arrow;
    arrow.normalImage = images[0];
    arrow.hoverImage = images[1];
    arrow.downImage = images[2];
    arrow.size = QSizeF(16, 28);
    arrow.onTap = [this] {
      // The menu is placed against the whole button, so the arrow hands over the button's
      // rectangle and not its own.
      if (widget_.onMoreTap) widget_.onMoreTap(_getWidgetRect());
    };
    arrow_ = arrow.createState(this);
    arrow_->setObjectName(QStringLiteral("ConfToolBarButtonArrow"));
    arrow_->setGeometry(kWidth - 4 - 16, 4, 16, 28);
    arrow_->installEventFilter(this);
    arrow_->show();
  }
  for (const ChildBuilder& builder : widget_.children) {
    // The button deletes this view at its next build, so a builder has to return a new heap object
    // each time.
    QWidget* child = builder(this);
    // A view its builder placed (a badge at a corner) stays there; the
    // others are centred.
    if (!child->testAttribute(Qt::WA_Resized)) child->adjustSize();
    // Sizing comes first because centring needs the final size: a 20 by 20 view lands at (23, 16).
    if (!child->testAttribute(Qt::WA_Moved))
      child->move((kWidth - child->width()) / 2, (kHeight - child->height()) / 2);
    child->show();
    children_.push_back(child);
  }
  update();
}

void _ConfToolBarButtonState::buildLook() {
  delete image_;
  delete label_;
  ImageLoader loader = ImageLoader::fromPath(_getImagePath(), kImage, kImage);
  loader.color = _getImageTint();
  image_ = loader.build(this);
  image_->setObjectName(QStringLiteral("ConfToolBarButtonImage"));
  // The picture lies over the button, which would otherwise lose the clicks made on it.
  image_->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* label = new OneLineText(widget_.label, labelStyle(), this);
  label->setObjectName(QStringLiteral("ConfToolBarButtonLabel"));
  label_ = label;
  // Bottom-aligned: the image, 1, the label, 6.
  const int labelHeight = label->sizeHint().height();
  // With a label 14 high the label starts at 52 - 6 - 14 = 32 and the image at 32 - 1 - 26 = 5.
  const int labelTop = kHeight - 6 - labelHeight;
  const int labelWidth = std::min(kWidth, label->naturalWidth());
  label_->setGeometry((kWidth - labelWidth) / 2, labelTop, labelWidth, labelHeight);
  image_->setGeometry((kWidth - kImage) / 2, labelTop - 1 - kImage, kImage, kImage);
  image_->show();
  label_->show();
  // After a hover or press change these two views are newer than the arrow and the children and
  // would cover them; lowering puts them back underneath.
  image_->lower();
  label_->lower();
}

void _ConfToolBarButtonState::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), _getBackgroundColor());
}

void _ConfToolBarButtonState::_updateHover(bool value) {
  // Without the equality test a repeated call would delete and recreate the image and the label
  // for nothing.
  if (!widget_.enabled || hover == value) return;
  hover = value;
  buildLook();
  update();
}

void _ConfToolBarButtonState::_updateDown(bool value) {
  if (!widget_.enabled || pressed == value) return;
  pressed = value;
  buildLook();
  update();
}

QWidget* _ConfToolBarButtonState::arrow() const { return arrow_; }

QRectF _ConfToolBarButtonState::_getWidgetRect() const { return getWidgetRect(this); }

bool _ConfToolBarButtonState::eventFilter(QObject* watched, QEvent* event) {
  if (watched == arrow_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
        // The arrow takes this press; the button only hears that it went down.
        arrowPressed = true;
        // Called with arrowPressed set, pointerDown() runs onDown, clears the flag and returns
        // before the pressed look is drawn.
        pointerDown(QPointF());
        break;
      case QEvent::Enter:
        // Over the arrow the button drops its hover look and takes it back on Leave. Going
        // straight to _updateHover() leaves onEnter and onExit out of it.
        _updateHover(false);
        break;
      case QEvent::Leave:
        _updateHover(true);
        break;
      default:
        break;
    }
  }
  return PointerRegion::eventFilter(watched, event);
}

void _ConfToolBarButtonState::pointerEnter() {
  _updateHover(true);
  if (widget_.onEnter) widget_.onEnter(_getWidgetRect());
}

void _ConfToolBarButtonState::pointerExit() {
  _updateHover(false);
  if (widget_.onExit) widget_.onExit();
}

void _ConfToolBarButtonState::pointerDown(QPointF) {
  // Runs ahead of the enabled test, which sits in _updateDown(), so a disabled button reports the
  // press too.
  if (widget_.onDown) widget_.onDown();
  if (arrowPressed) {
    arrowPressed = false;
    return;
  }
  _updateDown(true);
}

void _ConfToolBarButtonState::pointerUp(QPointF) { _updateDown(false); }

void _ConfToolBarButtonState::tap() {
  if (widget_.enabled && widget_.onTap) widget_.onTap(_getWidgetRect());
}

std::string confDeskTopBarButtonText(ConfDeskTopBarButton button) {
  const char* name = "unknown";
  switch (button) {
    case ConfDeskTopBarButton::aigc: name = "aigc"; break;
    case ConfDeskTopBarButton::microphone: name = "microphone"; break;
    case ConfDeskTopBarButton::camera: name = "camera"; break;
    case ConfDeskTopBarButton::share: name = "share"; break;
    case ConfDeskTopBarButton::record: name = "record"; break;
    case ConfDeskTopBarButton::recordMenu: name = "recordMenu"; break;
    case ConfDeskTopBarButton::chat: name = "chat"; break;
    case ConfDeskTopBarButton::member: name = "member"; break;
    case ConfDeskTopBarButton::summary: name = "summary"; break;
    case ConfDeskTopBarButton::annotate: name = "annotate"; break;
    case ConfDeskTopBarButton::more: name = "more"; break;
    case ConfDeskTopBarButton::note: name = "note"; break;
  }
  return std::string("ConfDeskTopBarButton.") + name;
}
