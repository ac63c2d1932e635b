// The host's card messages: the first byte picks the message, the rest is
// its parameter text (Base64, then JSON, then an event).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/im/cards/card_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kEvents[] = {"dc_content_changed",      "dc_card_max_width",
                                        "dc_browser_event",        "dc_textfield_request_focus",
                                        "dc_outside_click",        "dc_card_destroy",
                                        "drop_down_visible_change"};
  if (size == 0) return 0;
  static EventBus bus;
  DynamicCardReceiver receiver(bus);
  const std::string event = kEvents[data[0] % 7];
  try {
    receiver.onReceiveMsg(
        NA2FrontMessage{event, std::string(reinterpret_cast<const char*>(data) + 1, size - 1)});
  } catch (const std::exception&) {
    // A message that cannot be read fails its handling; the engine reports it.
  }
  return 0;
}
