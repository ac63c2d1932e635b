// Host bytes on the texture-frame channel: decoded as the engine decodes them.
#include <cstddef>
#include <cstdint>

#include "platform/channels/standard_codec.h"
#include "platform/engine/texture_frames.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const auto value = channels::StandardMessageCodec().decode(data, size);
    if (auto frame = engine::decodeTextureFrame(value)) {
      if (frame->image.isNull()) __builtin_trap();
    }
  } catch (const channels::DecodeError&) {
  }
  return 0;
}
