// Host bytes on the texture-frame and native-layer channels: decoded as the
// engine decodes them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/channels/standard_codec.h"
#include "platform/engine/native_layer.h"
#include "platform/engine/texture_frames.h"

// One input feeds both decoders, since either channel may carry any value. DecodeError is the
// normal end for bad bytes; another exception escapes and stops the run, as a trap does.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const auto value = channels::StandardMessageCodec().decode(data, size);
    if (auto frame = engine::decodeTextureFrame(value)) {
      if (frame->image.isNull()) __builtin_trap();
    }
    if (auto layer = engine::decodeNativeLayer(value); layer && !layer->remove) {
      // A removal has no place to compute, so only layers to show get here. Whatever numbers the
      // host sent, placing must give a finite position and no negative size.
      const engine::LayerRect at = engine::placeNativeLayer(layer->layer, 1280, 800);
      if (!std::isfinite(at.left) || !std::isfinite(at.top) || at.width < 0 || at.height < 0)
        __builtin_trap();
      if (layer->layer.names.size() > engine::kMaxNativeLayerNames) __builtin_trap();
      for (const std::string& name : layer->layer.names)
        if (name.empty() || name.size() > engine::kMaxNativeLayerNameBytes) __builtin_trap();
    }
  } catch (const channels::DecodeError&) {
  }
  return 0;
}
