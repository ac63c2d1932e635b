// Meeting-state pushes, info requests and the other relayed commands as
// another engine may send them: the first byte's lowest bit picks the
// receiving side (even: a window engine, odd: the main engine), its other
// bits the command (0: the push or the request; else one of kCommands,
// handed to every sync object), the rest is the JSON parameter map. Bad maps
// must end in an error, never in a crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/services/testing/host_api_script.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const char* const kCommands[] = {"current_member_speaking_change",
                                 "teklSDKAudioMediaStateChanged",
                                 "conf_camera_change",
                                 "start_ring",
                                 "stop_ring",
                                 "check_share_audio",
                                 "share_audio_now",
                                 "select_emoji",
                                 "set_share_water_mark",
                                 "white_board_tool_should_update",
                                 "main_engine_join_meeting_by_pin",
                                 "floatball_window",
                                 "member_click",
                                 "conf_stop_share",
                                 "close_rezizodivi_window",
                                 "open_chat",
                                 "white_board_tool_save_annotate_share",
                                 "allow_recognize",
                                 "allow_add",
                                 "open_close_barrage",
                                 "mute_all",
                                 "record_click",
                                 "expand_aigc",
                                 "init_conf_timer",
                                 "timer_status_page_action",
                                 "zoom_in_screen_share",
                                 "network_check",
                                 "open_chat_im_panel",
                                 "copy_conf_info",
                                 "share_to_chat",
                                 "open_subtitle",
                                 "close_subtitle"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  static app_testing::HostApiScript host;
  static const bool quiet = [] {
    engine::setUncaughtErrorHandler([](std::exception_ptr) {});
    return true;
  }();
  (void)quiet;
  if (size == 0) return 0;

  const bool toMain = data[0] & 1;
  const auto params = bounded_json::parse<nlohmann::ordered_json>(
      std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (params.is_discarded()) return 0;
  ConfEngineStateUtil& util = ConfEngineStateUtil::init(toMain ? ConfFrontEngineType::voipMain
                                                               : ConfFrontEngineType::deskTopBar);
  const size_t pick = data[0] >> 1;
  try {
    if (pick != 0) {
      const auto value = toEncodable(params);
      const char* command = kCommands[(pick - 1) % std::size(kCommands)];
      for (const auto& [type, object] : util.engineMap) object->toFrontCommand(command, value);
      util.voipMain->toFrontCommand(command, value);
    } else if (toMain) {
      util.voipMain->requestConferenceInfo(params);
    } else {
      util.deskTopBar->updateConfFromVoipMain(params);
    }
  } catch (const std::exception&) {
    // Rejected parameters: the expected way out.
  }
  clock.flush();
  host.clearSent();
  return 0;
}
