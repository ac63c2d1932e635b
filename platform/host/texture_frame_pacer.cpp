#include "platform/host/texture_frame_pacer.h"

#include <map>
#include <utility>

#include "platform/channels/binary_messenger.h"
#include "platform/channels/standard_codec.h"

namespace devhost {

struct TextureFramePacer::State {
  // The frame of each (engine, texture) on its way, by its number: an answer
  // that comes after the texture has moved on to a newer frame frees nothing.
  std::map<std::pair<EngineId, int64_t>, uint64_t> inFlight;
  uint64_t nextFrame = 1;
};

TextureFramePacer::TextureFramePacer() : state_(std::make_shared<State>()) {}

TextureFramePacer::~TextureFramePacer() = default;

bool TextureFramePacer::ready(EngineId engine, int64_t texture) const {
  return state_->inFlight.count({engine, texture}) == 0;
}

bool TextureFramePacer::send(channels::BinaryMessenger& link, EngineId engine, int64_t texture,
                             int64_t width, int64_t height, std::vector<uint8_t> bgra) {
  const auto key = std::make_pair(engine, texture);
  if (!ready(engine, texture)) return false;
  const uint64_t frame = state_->nextFrame++;
  state_->inFlight[key] = frame;
  const channels::EncodableMap message{
      {"textureId", texture}, {"width", width}, {"height", height}, {"bgra", std::move(bgra)}};
  const auto bytes = channels::StandardMessageCodec().encode(channels::EncodableValue(message));
  std::weak_ptr<State> weak = state_;
  // The link may answer at once (a closed one does): the entry is in place first.
  link.send(kTextureFrameChannel, bytes.data(), bytes.size(),
            [weak, key, frame](const uint8_t*, size_t) {
              auto state = weak.lock();
              if (!state) return;
              auto it = state->inFlight.find(key);
              if (it != state->inFlight.end() && it->second == frame) state->inFlight.erase(it);
            });
  return true;
}

size_t TextureFramePacer::inFlight() const { return state_->inFlight.size(); }

}  // namespace devhost
