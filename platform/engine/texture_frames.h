#pragma once
// The UI runtime's native textures as this engine sees them: the host sends
// the latest frame of each texture it paints on "velacord_texture_frame"
// ({"textureId", "width", "height", "bgra"}); views read the frame of their
// texture id and hear when a new one replaces it.
#include <QImage>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/channels/binary_messenger.h"
#include "platform/channels/encodable_value.h"

namespace engine {

inline constexpr char kTextureFrameChannel[] = "velacord_texture_frame";
// Larger frames than a screen are refused rather than allocated.
inline constexpr int64_t kMaxTextureSide = 8192;

struct TextureFrame {
  int64_t textureId = 0;
  QImage image;
};

// The frame a message carries; none for a message that is not a well-formed
// frame (kinds, sizes within kMaxTextureSide, exactly width*height*4 bytes).
std::optional<TextureFrame> decodeTextureFrame(const channels::EncodableValue& message);

class TextureFrames {
 public:
  static TextureFrames& instance();

  // A null image until the first frame arrives.
  QImage frame(int64_t textureId) const;
  void publish(int64_t textureId, QImage image);
  using Listener = std::function<void(int64_t textureId)>;
  // The listener stays until the returned handle is dropped.
  std::shared_ptr<Listener> listen(Listener listener);
  // Takes the host's frames from `messenger`; malformed ones are dropped.
  void serve(channels::BinaryMessenger& messenger);
  void clear();

 private:
  std::map<int64_t, QImage> frames_;
  std::vector<std::weak_ptr<Listener>> listeners_;
};

}  // namespace engine
