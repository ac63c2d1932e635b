// A menu's message as the rezizodivi tool bar receives it from the host:
// whatever the text, the model keeps every field inside its enumeration and
// the tool it had unless the message names another one.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"
#include "app/meeting/state/testing/fuzz_engine.h"
#include "app/meeting/windows/rezizodivi_tool/rezizodivi_tool_state_change_notifier.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler& clock =
      meeting_testing::fuzzEngine(ConfFrontEngineType::rezizOdiviTool);
  static const auto tool = RezizOdiviToolStateChangeNotifier::create();
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto before = tool->selectItemType;
  DesktopEventBroadcast::fireNativeEvent(RezizOdiviToolStateChangeNotifier::kStateSyncEvent, text);
  clock.runUntilIdle();
  const nlohmann::json map = bounded_json::parse<nlohmann::json>(text);
  const bool named = map.is_object() && map.contains("selectItemType");
  const int item = static_cast<int>(tool->selectItemType);
  if ((!named && tool->selectItemType != before) || item < 0 || item > 12 ||
      static_cast<int>(tool->_selectLinesType()) > 4 || static_cast<int>(tool->selectGraphType) > 5 ||
      static_cast<int>(tool->selectFillType) > 2 || static_cast<int>(tool->selectTextType) > 3 ||
      static_cast<int>(tool->viewType) > 4)
    __builtin_trap();
  return 0;
}
