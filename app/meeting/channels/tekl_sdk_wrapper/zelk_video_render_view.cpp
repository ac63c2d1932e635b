/*
 * Creates engine textures and wraps each as a view with a role, a scale mode and a frame size.
 * buildRenderView awaits a texture id from the shared registry, then gives the view that texture's
 * stream and a hook that reports new sizes back under the same id. Later scale and size requests
 * use this id too.
 */
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_video_render_view.h"

std::string toString(ZelkVideoRenderType type) {
  // Indexed by the enumerator's position, so the order must match ZelkVideoRenderType: big is
  // position 2 and gives "ZelkVideoRenderType.big".
  static const char* const names[] = {"small", "share", "big", "local", "test"};
  return std::string("ZelkVideoRenderType.") + names[static_cast<int>(type)];
}

ZelkVideoRenderView::ZelkVideoRenderView(CommSdkTextureWidget widget, int64_t id,
                                         ZelkVideoRenderType type)
    : textureWidget(std::move(widget)), textureId(id), renderType(type) {}

void ZelkVideoRenderView::setScaleMode(VideoRenderScaleMode mode) {
  scaleMode_ = mode;
  FrontVideoView::setRenderScaleMode(textureId, mode, mode);
}

std::optional<TextureSize> ZelkVideoRenderView::videoSize() const {
  if (explicitFrameSize) return explicitFrameSize;
  return FrontCommSdkTexture::instance().getSize(textureId);
}

double ZelkVideoRenderView::aspectRatio() const {
  const auto size = videoSize();
  if (!size || size->width == 0 || size->height == 0) return 1;
  return size->width / size->height;
}

QCoro::Task<std::shared_ptr<ZelkVideoRenderView>> buildRenderView(ZelkVideoRenderType type) {
  FrontCommSdkTexture& registry = FrontCommSdkTexture::instance();
  const int64_t textureId = co_await registry.createTextureRenderer();
  CommSdkTextureWidget widget;
  widget.textureId = textureId;
  widget.stream = registry.getStream(textureId);
  widget.onSizeChanged = [](int64_t id, int64_t w, int64_t h) {
    return FrontCommSdkTexture::instance().updateTextureRendererSize(id, w, h);
  };
  co_return std::make_shared<ZelkVideoRenderView>(std::move(widget), textureId, type);
}
