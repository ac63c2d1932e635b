/*
 * Keeps a texture view in step with the wrapper's render value and turns mouse input on it into
 * plugin calls. A changed value or a resize leads to build(), which computes the canvas, reports
 * it through the wrapper and then places the view for viewing or drawing. The mouse handlers
 * depend on what build() left behind: canvasPoint() needs the view's geometry, the canvas size and
 * the drawing flag to map a position, and gives none when the board should not get the event.
 */
#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_drawing_widget.h"

#include <QMouseEvent>
#include <QWheelEvent>
#include <cmath>

#include "app/meeting/channels/tekl_sdk_wrapper/comm_sdk_texture_view.h"
#include "app/services/log_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "wb-draw";

// Looked up on each call and not stored, so input goes to the current wrapper's binding even after
// resetInstance().
ZKRtcRezizOdivi& binding() { return ZelkRezizOdiviWrapper::instance().rezizOdivi; }

// The event handlers cannot wait for the plugin, so the call runs on its own and its result is
// dropped.
void send(QCoro::Task<int64_t> call) { engine::detach(std::move(call)); }

}  // namespace

QSizeF rezizOdiviCanvasSize(const ZelkRezizOdiviValue& value, double maxWidth, double maxHeight) {
  if (value.isSponsor) return QSizeF(maxWidth, maxHeight);
  const double ratio =
      (value.width == 0 || value.height == 0) ? 1.0 : value.width / value.height;
  // For a board of ratio 2, a view of 1000 by 400 (2.5) is too wide and gives 800 by 400; a view
  // of 1000 by 600 (about 1.67) is too tall and gives 1000 by 500.
  if (maxWidth / maxHeight > ratio) return QSizeF(std::ceil(ratio * maxHeight), maxHeight);
  return QSizeF(maxWidth, std::ceil(maxWidth / ratio));
}

RawZelkRezizOdiviDrawingWidgetState::RawZelkRezizOdiviDrawingWidgetState(QWidget* parent)
    : QWidget(parent) {
  // Without tracking, Qt delivers moves only while a button is held, and the plugin would get no
  // hovering moves.
  setMouseTracking(true);
  // The render value keeps only a weak reference, so the listener ends with this member and cannot
  // call build() on a destroyed widget.
  renderListener_ = ZelkRezizOdiviWrapper::instance().render.addListener(
      [this](const ZelkRezizOdiviValue&) { build(); });
}

RawZelkRezizOdiviDrawingWidgetState::~RawZelkRezizOdiviDrawingWidgetState() = default;

void RawZelkRezizOdiviDrawingWidgetState::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  maxWidth = width();
  maxHeight = height();
  build();
}

void RawZelkRezizOdiviDrawingWidgetState::build() {
  const ZelkRezizOdiviValue& value = ZelkRezizOdiviWrapper::instance().render.value();
  // Without a texture the view is hidden but kept for the next board, and clearing drawing_ makes
  // canvasPoint() refuse all input.
  if (!value.textureId) {
    LogUtil::info(kTag, "白板value.textureId == null");
    if (view_) view_->hide();
    drawing_ = false;
    return;
  }
  const QSizeF canvas = rezizOdiviCanvasSize(value, maxWidth, maxHeight);
  canvasWidth = canvas.width();
  canvasHeight = canvas.height();
  // This passes the wrapper's gate, so a size computed before the board is ongoing is not sent to
  // the plugin.
  ZelkRezizOdiviWrapper::instance().onResize(canvasWidth, canvasHeight);
  if (value.allowDrawing) {
    buildDrawingRender(*value.textureId);
  } else {
    buildNormalRender(*value.textureId);
  }
}

void RawZelkRezizOdiviDrawingWidgetState::buildNormalRender(int64_t textureId) {
  LogUtil::info(kTag, "白板_buildNormalRender:" + std::to_string(textureId));
  drawing_ = false;
  showTexture(textureId);
}

void RawZelkRezizOdiviDrawingWidgetState::buildDrawingRender(int64_t textureId) {
  LogUtil::info(kTag, "白板_buildDrawingRender:" + std::to_string(textureId));
  drawing_ = true;
  showTexture(textureId);
}

void RawZelkRezizOdiviDrawingWidgetState::showTexture(int64_t textureId) {
  CommSdkTextureWidget config;
  config.textureId = textureId;
  config.stream = FrontCommSdkTexture::instance().getStream(textureId);
  config.onSizeChanged = [](int64_t id, int64_t w, int64_t h) {
    return FrontCommSdkTexture::instance().updateTextureRendererSize(id, w, h);
  };
  if (!view_) {
    view_ = new CommSdkTextureView(config, this);
    // The view paints; input goes to this widget, which knows the canvas.
    view_->setAttribute(Qt::WA_TransparentForMouseEvents);
  } else if (view_->textureId() != textureId) {
    // Only another texture id needs a new configuration; a rebuild for the same texture just moves
    // and repaints the view.
    view_->setConfig(config);
  }
  // The canvas, scaled as a whole to fit the view, centred.
  const double scale = std::min(width() / canvasWidth, height() / canvasHeight);
  const QSizeF box(canvasWidth * scale, canvasHeight * scale);
  view_->setGeometry(QRectF((width() - box.width()) / 2, (height() - box.height()) / 2,
                            box.width(), box.height())
                         .toRect());
  view_->show();
  view_->update();
}

std::optional<QPointF> RawZelkRezizOdiviDrawingWidgetState::canvasPoint(QPointF p,
                                                                        bool held) const {
  if (!drawing_ || !view_ || !view_->isVisible()) return std::nullopt;
  const QRectF box = view_->geometry();
  if (!held && !box.contains(p)) return std::nullopt;
  // With that box, the widget point (250, 200) becomes (1000, 500). A held point beside the box is
  // not clamped: x = -10 becomes -40.
  return QPointF((p.x() - box.x()) * canvasWidth / box.width(),
                 (p.y() - box.y()) * canvasHeight / box.height());
}

void RawZelkRezizOdiviDrawingWidgetState::onPointerDown(QPointF position) {
  send(binding().onMouseButton({position.x(), position.y(), 1, 1, 1}));
}

// Differs from onPointerDown() only in the fourth number, 0 instead of 1.
void RawZelkRezizOdiviDrawingWidgetState::onPointerUp(QPointF position) {
  send(binding().onMouseButton({position.x(), position.y(), 1, 0, 1}));
}

void RawZelkRezizOdiviDrawingWidgetState::mousePressEvent(QMouseEvent* event) {
  // Every button counts as the primary one; a second button of the same
  // press is no new press.
  if (pressed_) return;
  const auto p = canvasPoint(event->position(), false);
  if (!p) {
    // The view-only picture and the bands beside the board take no
    // pointer: the views around them do (a zoomed board pans).
    event->ignore();
    return;
  }
  pressed_ = true;
  onPointerDown(*p);
}

void RawZelkRezizOdiviDrawingWidgetState::mouseReleaseEvent(QMouseEvent* event) {
  if (!pressed_) {
    event->ignore();
    return;
  }
  // On a release, buttons() holds those still down. If left and right are pressed and left is let
  // go, the stroke goes on until right is released too.
  if (event->buttons() != Qt::NoButton) return;
  const auto p = canvasPoint(event->position(), true);
  // Cleared whether or not a point was found; otherwise mousePressEvent() would drop every later
  // press.
  pressed_ = false;
  if (p) onPointerUp(*p);
}

void RawZelkRezizOdiviDrawingWidgetState::mouseMoveEvent(QMouseEvent* event) {
  // A press that began beside the texture is not the board's, wherever it
  // goes; pressed and hovering moves are otherwise the same call.
  const auto p = (!pressed_ && event->buttons() != Qt::NoButton)
                     ? std::nullopt
                     : canvasPoint(event->position(), pressed_);
  if (!p) {
    event->ignore();
    return;
  }
  send(binding().onMouseMotion(p->x(), p->y()));
}

void RawZelkRezizOdiviDrawingWidgetState::wheelEvent(QWheelEvent* event) {
  // The wheel goes to what lies under the pointer, a held stroke or not.
  const auto p = canvasPoint(event->position(), false);
  if (!p) {
    event->ignore();
    return;
  }
  // Passed on in Qt's unit, eighths of a degree: one notch of a common wheel is 120.
  const QPoint delta = event->angleDelta();
  send(binding().onMouseWheel(
      {p->x(), p->y(), static_cast<double>(delta.x()), static_cast<double>(delta.y())}));
}
