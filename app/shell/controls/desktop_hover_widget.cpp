/*
 * Puts a hover colour or picture on card content and reports the content's window rectangle. A
 * pointer change goes through hoverUpdate to build, which swaps child and picture, asks for a
 * repaint and queues the report. The tooltip is the host's, reached through DesktopChannelManager,
 * and `tipShown_` records whether this view asked for it, so that it can be taken down on a
 * rebuild or on destruction. The configuration's own methods need no view, and the state calls the
 * same ones.
 */
#include "app/shell/controls/desktop_hover_widget.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <memory>

#include "app/im/cards/dynamic_framework_interact_util.h"
#include "app/im/cards/idc_ability_image_loader.h"
#include "app/im/cards/idc_ability_num_color_parser.h"
#include "app/shell/controls/image_loader.h"
#include "app/shell/controls/widget_utils.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/scheduler.h"

namespace {

// A rectangle with its own radius at each corner.
QPainterPath roundedPath(const QRectF& r, const IDCAbilityImageLoader::Radii& radii) {
  // No radius exceeds half the shorter side, so neighbouring arcs cannot overlap: in a 40 x 20
  // rectangle a radius of 15 becomes 10. A negative one becomes 0, a square corner.
  const auto clamp = [&](double v) {
    return std::clamp(v, 0.0, std::min(r.width(), r.height()) / 2);
  };
  const double tl = clamp(radii[0]), tr = clamp(radii[1]), br = clamp(radii[2]),
               bl = clamp(radii[3]);
  QPainterPath path;
  // The outline runs clockwise from the end of the top left arc. Qt counts angles
  // counter-clockwise, so each corner sweeps by -90.
  path.moveTo(r.left() + tl, r.top());
  path.lineTo(r.right() - tr, r.top());
  path.arcTo(QRectF(r.right() - 2 * tr, r.top(), 2 * tr, 2 * tr), 90, -90);
  path.lineTo(r.right(), r.bottom() - br);
  path.arcTo(QRectF(r.right() - 2 * br, r.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
  path.lineTo(r.left() + bl, r.bottom());
  path.arcTo(QRectF(r.left(), r.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
  path.lineTo(r.left(), r.top() + tl);
  path.arcTo(QRectF(r.left(), r.top(), 2 * tl, 2 * tl), 180, -90);
  path.closeSubpath();
  return path;
}

}  // namespace

_DesktopHoverWidgetState* DesktopHoverWidget::createState(QWidget* parent) const {
  return new _DesktopHoverWidgetState(*this, parent);
}

void DesktopHoverWidget::pointerEntered(const QRectF& inWindow) const {
  if (showTips) DesktopChannelManager::instance().showToolTip(tips.toStdString(), inWindow);
}

void DesktopHoverWidget::pointerExited() const {
  if (showTips) DesktopChannelManager::instance().hideToolTip();
}

void DesktopHoverWidget::paintHoverFrame(QPainter& painter, const QRectF& rect) const {
  if (hoverColor.isEmpty()) return;
  const QColor color =
      QColor::fromRgba(IDCAbilityNumColorParser::parseColorStatic(hoverColor.toStdString()));
  const auto radii = borderRadius.isEmpty()
                         ? IDCAbilityImageLoader::Radii{0, 0, 0, 0}
                         : IDCAbilityImageLoader::parseBorderRadius(borderRadius.toStdString());
  // The painter is the caller's, so its render hint is put back afterwards.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(roundedPath(rect, radii), color);
  painter.restore();
}

void DesktopHoverWidget::reportPosition(const QRectF& inWindow) const {
  DynamicFrameworkInteractUtil::instance().dfPosition(viewId, inWindow);
}

_DesktopHoverWidgetState::_DesktopHoverWidgetState(DesktopHoverWidget widget, QWidget* parent)
    : PointerRegion(parent), widget_(std::move(widget)) {
  buildChild();
  // The region takes the size of its first content.
  if (child_) resize(child_->size());
  // Qt holds back the resize event of a hidden widget until it is shown, so the child is laid out
  // here directly.
  if (child_) child_->setGeometry(rect());
  build();
}

_DesktopHoverWidgetState::~_DesktopHoverWidgetState() {
  // The host's tooltip belongs to this view; it must not outlive it.
  if (tipShown_) DesktopChannelManager::instance().hideToolTip();
}

void _DesktopHoverWidgetState::rebuild(DesktopHoverWidget widget) {
  // Must come before the move below, while `widget_` still has the old tips to compare with.
  if (tipShown_ && (!widget.showTips || widget.tips != widget_.tips)) {
    DesktopChannelManager::instance().hideToolTip();
    tipShown_ = false;
  }
  widget_ = std::move(widget);
  // The pointer may still be over a reused view: its new colour shows at once.
  isHovered = pointerInside_ && !widget_.hoverColor.isEmpty();
  buildChild();
  if (child_) child_->setGeometry(rect());
  build();
}

QSize _DesktopHoverWidgetState::sizeHint() const {
  return child_ ? child_->sizeHint() : PointerRegion::sizeHint();
}

void _DesktopHoverWidgetState::buildChild() {
  delete child_;
  child_ = widget_.child ? widget_.child(this) : nullptr;
  if (!child_) return;
  // setParent hides a view whose parent changes, so show comes after it.
  child_->setParent(this);
  child_->show();
}

void _DesktopHoverWidgetState::build() {
  delete image_;
  image_ = nullptr;
  // The colour switches the whole hover effect: a `hoverImage` without a `hoverColor` is not
  // shown.
  const bool hovered = isHovered && !widget_.hoverColor.isEmpty();
  if (hovered && !widget_.hoverImage.isEmpty()) {
    ImageLoader loader =
        ImageLoader::asset(widget_.hoverImage, widget_.hoverImageWidth, widget_.hoverImageHeight);
    const ChildBuilder child = widget_.child;
    auto failed = std::make_shared<bool>(false);
    // The callback captures copies, with the flag on the heap, so it refers to neither this view
    // nor this call's locals. On failure it builds a second copy of the content to stand in for
    // the picture.
    loader.errorWidget = [child, failed]() -> QWidget* {
      *failed = true;
      return child ? child(nullptr) : nullptr;
    };
    image_ = loader.build(this);
    imageFailed_ = *failed;
    image_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // No resize happens here to place the new picture, so the layout is run by hand; the handler
    // ignores its argument, so null will do.
    resizeEvent(nullptr);
    image_->show();
  }
  // The child is hidden, not deleted, and so comes back as it was when the hover ends.
  if (child_) child_->setVisible(!image_);
  update();
  reportPositionAfterFrame();
}

void _DesktopHoverWidgetState::resizeEvent(QResizeEvent*) {
  if (child_) child_->setGeometry(rect());
  if (!image_) return;
  const QSize size(static_cast<int>(widget_.hoverImageWidth),
                   static_cast<int>(widget_.hoverImageHeight));
  // The content that stands in for a picture that failed takes its place.
  if (imageFailed_) {
    image_->setGeometry(rect());
  } else {
    // Centred at its own size: a 60 x 20 picture in a 100 x 40 view goes to (20, 10).
    image_->setGeometry(
        QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size));
  }
}

void _DesktopHoverWidgetState::reportPositionAfterFrame() {
  // The view may be deleted before the posted call runs. The rectangle is read in that call, not
  // here, so it takes in moves made in between.
  QPointer<_DesktopHoverWidgetState> self = this;
  engine::post([self] {
    if (!self) return;
    self->widget_.reportPosition(WidgetUtils::getWidgetRect(self));
  });
}

void _DesktopHoverWidgetState::paintEvent(QPaintEvent*) {
  // With a picture configured, the picture is the hover effect and no colour is painted.
  if (!isHovered || !widget_.hoverImage.isEmpty()) return;
  QPainter painter(this);
  widget_.paintHoverFrame(painter, QRectF(rect()));
}

void _DesktopHoverWidgetState::pointerEnter() {
  hoverUpdate(true);
  widget_.pointerEntered(WidgetUtils::getWidgetRect(this));
  tipShown_ = widget_.showTips;
}

void _DesktopHoverWidgetState::pointerExit() {
  hoverUpdate(false);
  widget_.pointerExited();
  if (widget_.showTips) tipShown_ = false;
}

void _DesktopHoverWidgetState::hoverUpdate(bool value) {
  // Recorded even without a hover colour, when `isHovered` stays false, so that a rebuild that
  // brings a colour knows the pointer is already inside.
  pointerInside_ = value;
  if (widget_.hoverColor.isEmpty() || value == isHovered) return;
  isHovered = value;
  build();
}
