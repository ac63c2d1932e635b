/*
 * Decodes the host's texture messages, keeps the latest image for each id and tells listeners when
 * one changes. A message goes from the handler set in serve through decodeTextureFrame to publish,
 * which stores the image and then calls the live listeners with the id; they fetch the image with
 * frame. Nothing here locks, so these calls belong on one thread.
 */
#include "platform/engine/texture_frames.h"

#include "platform/channels/standard_codec.h"

namespace engine {

namespace {

const channels::EncodableValue* field(const channels::EncodableMap& map, const char* key) {
  return map.find(channels::EncodableValue(key));
}

// Takes both integer widths the codec can give; a real number counts as missing.
std::optional<int64_t> intField(const channels::EncodableMap& map, const char* key) {
  const auto* v = field(map, key);
  if (!v || !(v->is<int32_t>() || v->is<int64_t>())) return std::nullopt;
  return v->longValue();
}

}  // namespace

std::optional<TextureFrame> decodeTextureFrame(const channels::EncodableValue& message) {
  const auto* map = message.getIf<channels::EncodableMap>();
  if (!map) return std::nullopt;
  const auto id = intField(*map, "textureId");
  const auto width = intField(*map, "width");
  const auto height = intField(*map, "height");
  const auto* bytes = field(*map, "bgra");
  if (!id || !width || !height || !bytes || !bytes->is<std::vector<uint8_t>>()) return std::nullopt;
  // Bounding the sides first keeps the product below from overflowing and the casts to int exact:
  // at most 8192 * 8192 * 4 = 268435456 bytes.
  if (*width <= 0 || *height <= 0 || *width > kMaxTextureSide || *height > kMaxTextureSide) {
    return std::nullopt;
  }
  const auto& data = bytes->as<std::vector<uint8_t>>();
  // The size must match exactly, as the image reads the bytes in place: a 2 by 3 frame needs 24.
  if (data.size() != static_cast<size_t>(*width) * static_cast<size_t>(*height) * 4) {
    return std::nullopt;
  }
  QImage image(data.data(), static_cast<int>(*width), static_cast<int>(*height),
               static_cast<int>(*width) * 4, QImage::Format_ARGB32);
  // The bytes belong to the message; the frame keeps its own copy.
  return TextureFrame{*id, image.copy()};
}

TextureFrames& TextureFrames::instance() {
  static TextureFrames frames;
  return frames;
}

QImage TextureFrames::frame(int64_t textureId) const {
  // Looks up without inserting, so asking for an unknown id leaves no entry behind.
  auto it = frames_.find(textureId);
  return it == frames_.end() ? QImage() : it->second;
}

void TextureFrames::publish(int64_t textureId, QImage image) {
  // Stored before anyone is told, so a listener that calls frame gets the new image.
  frames_[textureId] = std::move(image);
  std::erase_if(listeners_, [](const auto& w) { return w.expired(); });
  // Listeners may call listen while they run, which could reallocate the vector; the loop walks a
  // copy.
  const auto snapshot = listeners_;
  for (const auto& weak : snapshot) {
    // Locking keeps the listener alive for the length of its call, even if its handle is dropped
    // meanwhile.
    if (auto l = weak.lock()) (*l)(textureId);
  }
}

std::shared_ptr<TextureFrames::Listener> TextureFrames::listen(Listener listener) {
  auto shared = std::make_shared<Listener>(std::move(listener));
  // Just a weak reference is kept, so a caller that ignores the returned handle is never called.
  listeners_.push_back(shared);
  return shared;
}

void TextureFrames::serve(channels::BinaryMessenger& messenger) {
  // The handler captures this object, which therefore has to outlive its use by the messenger.
  messenger.setMessageHandler(
      kTextureFrameChannel, [this](const uint8_t* data, size_t size, channels::BinaryReply reply) {
        std::optional<TextureFrame> frame;
        try {
          frame = decodeTextureFrame(channels::StandardMessageCodec().decode(data, size));
        } catch (const std::exception&) {
          // A frame that does not decode, for whatever reason, is dropped; the next one
          // replaces it.
        }
        if (frame) publish(frame->textureId, frame->image);
        // The reply is empty for a dropped frame too, so the host cannot tell the two apart.
        if (reply) reply(nullptr, 0);
      });
}

void TextureFrames::clear() {
  frames_.clear();
  listeners_.clear();
}

}  // namespace engine
