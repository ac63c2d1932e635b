// The host's "recv_howling_state" answer, as JSON text and as a decoded map.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/meeting/extras/howling_suppressing/howling_state.h"
#include "platform/channels/standard_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto state = HowlingState::fromHostAnswer(channels::EncodableValue(text))) {
    // What was read goes back to the host unchanged.
    const auto again =
        HowlingState::fromHostAnswer(channels::EncodableValue(state->toHostMap().dump()));
    if (!again || !(*again == *state)) __builtin_trap();
  }
  try {
    static const channels::StandardMessageCodec codec;
    HowlingState::fromHostAnswer(codec.decode(data, size));
  } catch (const channels::DecodeError&) {
  }
  return 0;
}
