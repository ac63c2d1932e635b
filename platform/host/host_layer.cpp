/*
 * Puts a picture of the host's own into an engine's window as a native layer, and takes it away
 * again by its id. Pixels travel through the frame pacer, the layer's description as an encoded
 * message on the engine's native-layer channel.
 */
#include "platform/host/host_layer.h"

#include "platform/channels/standard_codec.h"
#include "platform/host/engine_link.h"
#include "platform/host/texture_frame_pacer.h"

namespace devhost {
namespace {

void sendLayer(EngineLink& link, const engine::NativeLayerMessage& message) {
  const auto bytes = channels::StandardMessageCodec().encode(engine::encodeNativeLayer(message));
  link.send(engine::kNativeLayerChannel, bytes.data(), bytes.size(), nullptr);
}

}  // namespace

bool showHostLayer(EngineLink& link, EngineId engine, TextureFramePacer& frames,
                   const engine::NativeLayer& layer, std::vector<uint8_t> bgra) {
  // The frame goes first: if it is not sent, no layer is announced that would show a texture
  // without this picture.
  if (!frames.send(link, engine, layer.textureId, static_cast<int64_t>(layer.width),
                   static_cast<int64_t>(layer.height), std::move(bgra)))
    return false;
  engine::NativeLayerMessage message;
  message.layer = layer;
  sendLayer(link, message);
  return true;
}

void removeHostLayer(EngineLink& link, int64_t id) {
  engine::NativeLayerMessage message;
  message.layer.id = id;
  message.remove = true;
  sendLayer(link, message);
}

}  // namespace devhost
