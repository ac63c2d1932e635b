#pragma once
// A texture bound to a role in the meeting, and the description of the view
// that shows it. CommSdkTextureWidget is the view's configuration (texture,
// its update stream, the size hook); the Qt view that paints it is made from
// it where a window needs one (comm_sdk_texture_view.h).
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/channels/tekl_sdk_wrapper/front_comm_sdk_texture.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_types.h"

enum class ZelkVideoRenderType { small, share, big, local, test };

std::string toString(ZelkVideoRenderType type);

struct CommSdkTextureWidget {
  using SizeHook = std::function<QCoro::Task<bool>(int64_t textureId, int64_t w, int64_t h)>;
  int64_t textureId = 0;
  TextureStream stream{0};
  SizeHook onSizeChanged;
};

class ZelkVideoRenderView {
 public:
  ZelkVideoRenderView(CommSdkTextureWidget widget, int64_t textureId, ZelkVideoRenderType type);

  CommSdkTextureWidget textureWidget;
  int64_t textureId;
  ZelkVideoRenderType renderType;
  bool isRendering = false;
  int64_t userId = 0;
  std::optional<TextureSize> explicitFrameSize;

  VideoRenderScaleMode scaleMode() const { return scaleMode_; }
  // Also tells the texture registry, for both orientations.
  void setScaleMode(VideoRenderScaleMode mode);
  // The explicit frame size, else the registry's, else none.
  std::optional<TextureSize> videoSize() const;
  // Width over height; 1 without a size or with a zero side.
  double aspectRatio() const;

 private:
  VideoRenderScaleMode scaleMode_ = VideoRenderScaleMode::cropFill;
};

// Creates a texture through the engine and builds its view of that type.
QCoro::Task<std::shared_ptr<ZelkVideoRenderView>> buildRenderView(ZelkVideoRenderType type);
