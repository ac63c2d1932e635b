// Window commands of the main meeting engine as the host or another engine
// may send them, and the host's window events: the first byte picks the
// command (high bit clear) or the event (high bit set), the rest is its JSON
// parameters. Whatever they hold, the window state must neither crash nor
// take a style outside its styles.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/meeting/mainwindow/window/conf_main_window_channel.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/json_params.h"
#include "app/services/testing/host_api_script.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const char* const kCommands[] = {"conf_main_window_event_change_style",
                                 "sync_rejoin_conf_event",
                                 "main_engine_switch_to_join_conference",
                                 "main_engine_switch_remote_to_local_conference",
                                 "end_front_current_call",
                                 "conf_feature_support",
                                 "conf_main_window_event_mini"};
const char* const kNativeEvents[] = {"conf_window_state_sync", "conf_window_size_change",
                                     "conf_start_share_action_sync"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  static app_testing::HostApiScript host;
  static std::shared_ptr<ConfWindowStateChangeNotifier> window = [] {
    engine::setUncaughtErrorHandler([](std::exception_ptr) {});
    ZelkMeetingModuleCenter::shared().init();
    clock.runUntilIdle();
    return ConfWindowStateChangeNotifier::create();
  }();
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto params = bounded_json::parse<nlohmann::ordered_json>(text);
  if (params.is_discarded()) return 0;
  if (data[0] & 0x80) {
    static ConfMainWindowChannel channel;
    try {
      channel.onReceiveNativeMsg(kNativeEvents[(data[0] & 0x7f) % std::size(kNativeEvents)], text);
    } catch (const HostMessageFormatError&) {
      // Refused by the channel: nothing reaches the window state.
    }
  } else {
    window->toFrontCommand(kCommands[data[0] % std::size(kCommands)], toEncodable(params));
  }
  clock.advance(70'000);
  if (enumPosition(window->style()) < 0 || enumPosition(window->style()) > 4) __builtin_trap();
  // What the scripted host left unanswered ends with the input, as it would
  // when the host went away: nothing waits into the next input or past exit.
  host.endPendingReplies();
  clock.flush();
  host.clearSent();
  return 0;
}
