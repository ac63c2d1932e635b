#pragma once
// Frames for the engines' textures on "velacord_texture_frame"
// ({"textureId", "width", "height", "bgra"}), with flow control: a texture
// has at most one frame on its way, and the next goes only once the engine
// has answered the last. An engine that draws slower than frames are made
// (a sanitized build, a loaded machine, many views) gets fewer frames and
// shows the newest, instead of a queue that grows until the link gives up.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/host/engine_id.h"

namespace channels {
class BinaryMessenger;
}

namespace devhost {

inline constexpr char kTextureFrameChannel[] = "velacord_texture_frame";

class TextureFramePacer {
 public:
  TextureFramePacer();
  ~TextureFramePacer();
  TextureFramePacer(const TextureFramePacer&) = delete;
  TextureFramePacer& operator=(const TextureFramePacer&) = delete;

  // Whether a frame of `texture` may go to `engine` now; false while its last
  // one is unanswered, so the caller need not draw the frame at all.
  bool ready(EngineId engine, int64_t texture) const;
  // Sends the frame (width * height * 4 bytes of BGRA) when ready. Returns
  // false, and sends nothing, while the texture's last frame is unanswered.
  // A link that closes answers what it still holds, which frees the texture.
  bool send(channels::BinaryMessenger& link, EngineId engine, int64_t texture, int64_t width,
            int64_t height, std::vector<uint8_t> bgra);
  // Frames sent and not yet answered, over every engine.
  size_t inFlight() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace devhost
