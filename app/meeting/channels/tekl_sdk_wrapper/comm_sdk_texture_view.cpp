#include "app/meeting/channels/tekl_sdk_wrapper/comm_sdk_texture_view.h"

#include <QPainter>

#include "platform/engine/default_messenger.h"
#include "platform/engine/texture_frames.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// The host's frames reach this engine once a texture is first shown.
void serveFramesOnce() {
  static channels::BinaryMessenger* served = nullptr;
  if (!engine::hasDefaultMessenger()) return;
  channels::BinaryMessenger* current = &engine::defaultMessenger();
  if (served == current) return;
  engine::TextureFrames::instance().serve(*current);
  served = current;
}

}  // namespace

CommSdkTextureView::CommSdkTextureView(CommSdkTextureWidget config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
  serveFramesOnce();
  subscribe();
}

CommSdkTextureView::~CommSdkTextureView() { subscription_.cancel(); }

void CommSdkTextureView::setConfig(CommSdkTextureWidget config) {
  subscription_.cancel();
  config_ = std::move(config);
  subscribe();
  update();
}

void CommSdkTextureView::subscribe() {
  subscription_ = config_.stream.listen([this](const channels::EncodableMap&) { update(); });
  const int64_t id = config_.textureId;
  frameListener_ = engine::TextureFrames::instance().listen([this, id](int64_t textureId) {
    if (textureId == id) update();
  });
}

void CommSdkTextureView::paintEvent(QPaintEvent*) {
  FrontCommSdkTexture& registry = FrontCommSdkTexture::instance();
  const double viewW = width(), viewH = height();
  const TextureSize s = registry.getSize(config_.textureId).value_or(TextureSize{viewW, viewH});
  const bool matches = (viewW > viewH && s.width > s.height) || (viewW < viewH && s.width < s.height);
  const VideoRenderScaleMode mode = registry.getViewMode(config_.textureId, matches);
  if (config_.onSizeChanged) {
    engine::detach(config_.onSizeChanged(config_.textureId, static_cast<int64_t>(s.width),
                                         static_cast<int64_t>(s.height)));
  }
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (s.width <= 0 || s.height <= 0) return;
  QImage frame = engine::TextureFrames::instance().frame(config_.textureId);
  if (frame.isNull()) return;
  if (registry.getMirror(config_.textureId) == 1) frame = frame.mirrored(true, false);
  const double scale = mode == VideoRenderScaleMode::fit
                           ? std::min(viewW / s.width, viewH / s.height)
                           : std::max(viewW / s.width, viewH / s.height);
  const QSizeF box(s.width * scale, s.height * scale);
  const QRectF target((viewW - box.width()) / 2, (viewH - box.height()) / 2, box.width(),
                      box.height());
  painter.setClipRect(rect());
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(target, frame);
}
