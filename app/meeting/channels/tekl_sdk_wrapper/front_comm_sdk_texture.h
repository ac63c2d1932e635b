#pragma once
// What the UI knows of each texture the RTC engine paints into, per engine:
// the frame size, the mirror flag and the scale mode for matching and
// mismatching orientation, and a stream of update events that the texture
// views follow. Entries are never removed; they last as long as the engine.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/channels/encodable_value.h"

struct TextureSize {
  double width = 0;
  double height = 0;
  bool operator==(const TextureSize&) const = default;
};

enum class VideoRenderScaleMode { fit, cropFill };

// The update events of one texture. A subscription ends when its handle is
// dropped or cancelled.
class TextureStream {
 public:
  using Handler = std::function<void(const channels::EncodableMap& event)>;
  class Subscription {
   public:
    Subscription() = default;
    explicit Subscription(std::shared_ptr<Handler> handler) : handler_(std::move(handler)) {}
    void cancel() { handler_.reset(); }
    bool active() const { return handler_ != nullptr; }

   private:
    std::shared_ptr<Handler> handler_;
  };

  explicit TextureStream(int64_t textureId) : textureId_(textureId) {}
  int64_t textureId() const { return textureId_; }
  Subscription listen(Handler handler) const;

 private:
  int64_t textureId_;
};

class FrontCommSdkTexture {
 public:
  static FrontCommSdkTexture& instance();

  // A new texture from the RTC engine ("createTexture").
  QCoro::Task<int64_t> createTextureRenderer();
  TextureStream getStream(int64_t textureId) const;
  std::optional<TextureSize> getSize(int64_t textureId) const;
  void setMirror(int64_t textureId, bool mirrored);
  std::optional<int64_t> getMirror(int64_t textureId) const;
  // 1 is fit and 0 crop-fill, for matching and mismatching orientation.
  QCoro::Task<bool> setVideoRenderScaleMode(int64_t textureId, int64_t match, int64_t mismatch);
  // No entry gives fit.
  VideoRenderScaleMode getViewMode(int64_t textureId, bool orientationMatches) const;
  QCoro::Task<bool> updateTextureRendererSize(int64_t textureId, int64_t width, int64_t height);
  // A frame-size report {"textureId", "width", "height", "type"}, applied
  // 10 ms later; "type" other than "update" changes nothing.
  void textureRendererControllerEventListener(channels::EncodableMap event);

  // Forgets everything (tests).
  void reset();

 private:
  friend class TextureStream;
  void post(int64_t textureId);
  void apply(const channels::EncodableMap& event);

  std::map<int64_t, TextureSize> sizeMap_;
  std::map<int64_t, int64_t> mirrorMap_;
  std::map<int64_t, int64_t> matchOrientViewModeMap_;
  std::map<int64_t, int64_t> mismatchOrientViewModeMap_;
  // The update controller's listeners, each with the texture it follows.
  std::vector<std::pair<int64_t, std::weak_ptr<TextureStream::Handler>>> listeners_;
};

namespace FrontVideoView {
// Every mode other than cropFill is sent as fit.
void setRenderScaleMode(int64_t textureId, VideoRenderScaleMode match,
                        VideoRenderScaleMode mismatch);
}  // namespace FrontVideoView
