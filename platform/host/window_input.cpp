/*
 * Sends a text command to a window's engine over the input channel and turns the engine's reply
 * into a bool.
 */
#include "platform/host/window_input.h"

#include "platform/engine/window_input.h"
#include "platform/host/dev_host.h"
#include "platform/host/engine_link.h"

namespace devhost {

void WindowInput::send(EngineId engine, const std::string& command,
                       std::function<void(bool)> done) {
  EngineLink* link = host_.engine(engine);
  if (!link) {
    if (done) done(false);
    return;
  }
  link->send(engine::kWindowInputChannel, reinterpret_cast<const uint8_t*>(command.data()),
             command.size(), [done = std::move(done)](const uint8_t* data, size_t size) {
               // Success is exactly the one byte '1'; an empty or longer reply gives false.
               if (done) done(size == 1 && data[0] == '1');
             });
}

}  // namespace devhost
