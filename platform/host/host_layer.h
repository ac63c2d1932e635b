#pragma once
// A picture the host paints itself over an engine's window: its BGRA frame
// goes on the texture channel and the layer that shows it on the native-layer
// channel (platform/engine/native_layer.h).
#include <cstdint>
#include <vector>

#include "platform/engine/native_layer.h"
#include "platform/host/engine_id.h"

namespace devhost {

class EngineLink;
class TextureFramePacer;

// Sends `bgra` (layer.width * layer.height * 4 bytes) as the frame of
// `layer`'s texture and places the layer. False, and nothing sent, while the
// texture's last frame is unanswered.
bool showHostLayer(EngineLink& link, EngineId engine, TextureFramePacer& frames,
                   const engine::NativeLayer& layer, std::vector<uint8_t> bgra);

// Takes layer `id` away from the window.
void removeHostLayer(EngineLink& link, int64_t id);

}  // namespace devhost
