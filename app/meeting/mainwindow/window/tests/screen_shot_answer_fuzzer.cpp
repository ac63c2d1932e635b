// The host's answer to "get_screen_shot" as the bytes of a reply: whatever
// they hold, reading the picture out of them must neither crash nor hand on
// anything but the decoded "image" text.
#include <cstddef>
#include <cstdint>

#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "platform/channels/standard_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  channels::EncodableValue answer;
  try {
    static const channels::StandardMessageCodec codec;
    answer = codec.decode(data, size);
  } catch (const channels::DecodeError&) {
    return 0;
  }
  auto image = ConfWindowStateChangeNotifier::screenShotImageOf(answer);
  if (image && image->empty()) __builtin_trap();
  return 0;
}
