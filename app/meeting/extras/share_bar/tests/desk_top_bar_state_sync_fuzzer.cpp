// The host's share state as the screen-share bar receives it: the first
// byte picks the host event, the rest is its text. Whatever the text, the
// bar's window channel either fires a decoded map or refuses it, and the
// bar state takes only truth values from it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/meeting/extras/share_bar/desk_top_bar_state_change_notifier.h"
#include "app/meeting/extras/share_bar/desk_top_bar_window_channel.h"
#include "app/meeting/state/testing/fuzz_engine.h"
#include "app/services/event_bus.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler& clock =
      meeting_testing::fuzzEngine(ConfFrontEngineType::deskTopBar);
  static const auto bar = DeskTopBarStateChangeNotifier::create();
  static EventBus bus;
  static DeskTopBarWindowChannel channel(bus);
  static auto subscription = bus.on<DeskTopBarStateSyncEvent>(
      [](const DeskTopBarStateSyncEvent& e) { bar->syncNativeData(e.map); });
  if (size == 0) return 0;

  static const char* const kEvents[] = {"conf_desktopbar_state_sync", "float_page_mouse_inout",
                                        "conf_show_desktopbar", "event_show_toast"};
  const std::string event = kEvents[data[0] % 4];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const bool annotate = bar->annotateEnable();
  const bool pause = bar->sharePause();
  try {
    channel.onReceiveNativeMsg(event, text);
  } catch (const DeskTopBarEventError&) {
  }
  clock.runUntilIdle();
  // A change comes only from a truth value under its own key.
  const nlohmann::json map = bounded_json::parse<nlohmann::json>(text);
  auto changedWithout = [&](const char* key, bool before, bool after) {
    if (before == after) return false;
    return event != kEvents[0] || !map.is_object() || !map.contains(key) || !map[key].is_boolean();
  };
  if (changedWithout("annotateEnable", annotate, bar->annotateEnable()) ||
      changedWithout("sharePause", pause, bar->sharePause()))
    __builtin_trap();
  return 0;
}
