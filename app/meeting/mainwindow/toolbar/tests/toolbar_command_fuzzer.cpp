// The tool bar's commands as another window's engine may send them: the
// first byte picks the command, the rest is the parameter value in the
// standard message codec. Bad parameters are ignored, never a crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/state/testing/fuzz_engine.h"
#include "platform/channels/standard_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler& clock =
      meeting_testing::fuzzEngine(ConfFrontEngineType::voipMain);
  static const auto bar = ConfToolBarStateChangeNotifier::create();
  if (size == 0) return 0;

  static const char* const kCommands[] = {"update_button_select_status",
                                          "update_arrow_select_status",
                                          "reset_buttons_election",
                                          "microphone_click",
                                          "camera_click",
                                          "open_note_window_and_locate",
                                          "open_meeting_template_window_and_locate"};
  const std::string command = kCommands[data[0] % (sizeof(kCommands) / sizeof(kCommands[0]))];
  channels::EncodableValue params;
  try {
    params = channels::StandardMessageCodec().decode(data + 1, size - 1);
  } catch (const std::exception&) {
    return 0;
  }
  bar->toFrontCommand(command, params);
  if (const auto selection = ConfToolBarStateChangeNotifier::parseButtonSelection(params)) {
    // Only a named button comes out.
    if (!confButtonAt(static_cast<int64_t>(selection->first))) __builtin_trap();
  }
  meeting_testing::endFuzzInput(clock);
  return 0;
}
