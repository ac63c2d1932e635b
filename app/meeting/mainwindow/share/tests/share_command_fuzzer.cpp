// Share commands of the main meeting engine as the host or the tool window's
// engine may send them: the first byte picks the command, the rest is its
// JSON parameters; two more picks feed the more-share menu's parameters and
// the barrage's switch. Whatever they hold, the share states must neither
// crash nor take a value the host did not name.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <tuple>

#include "app/meeting/mainwindow/share/conf_lum_share_state_change_notifier.h"
#include "app/meeting/mainwindow/share/conf_messages_state_change_notifier.h"
#include "app/meeting/mainwindow/share/conf_rezizodivi_state_change_notifier.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/services/testing/host_api_script.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const char* const kCommands[] = {
    "updateLumShareButtonStateCallback", "updateNotifyWindowStateCallback",
    "updateAuthoNotifyCallback",         "white_board_tool_select_item_to_main",
    "white_board_update_state",          "white_board_tool_save_annotate_viewer",
    "white_board_start_success",         "white_board_close_success"};

constexpr size_t kMoreShareParams = std::size(kCommands);
constexpr size_t kBarrageSwitch = kMoreShareParams + 1;

void readMoreShareParams(const nlohmann::ordered_json& params) {
  ConfMoreShareParams read;
  try {
    read = ConfMoreShareParams::fromJson(params);
  } catch (const MeetingTypeError&) {
    return;
  } catch (const MeetingRangeError&) {
    return;
  }
  if (static_cast<int>(read.arrowEdge) < 0 || static_cast<int>(read.arrowEdge) > 2)
    __builtin_trap();
  // What is written reads back the same.
  if (!(ConfMoreShareParams::fromJson(read.toJson()) == read)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  static app_testing::HostApiScript host;
  static auto states = [] {
    engine::setUncaughtErrorHandler([](std::exception_ptr) {});
    host.answerHostEvent("engine_state_sync_register", channels::EncodableValue());
    ConfEngineStateUtil::init(ConfFrontEngineType::voipMain);
    ZelkMeetingModuleCenter::shared().init();
    clock.runUntilIdle();
    auto made = std::make_tuple(ConfLumShareStateChangeNotifier::create(),
                                ConfRezizOdiviStateChangeNotifier::create(),
                                ConfMessagesStateChangeNotifier::create());
    // What the notifiers start (the emoji catalogue's load) ends before any input.
    clock.runUntilIdle();
    return made;
  }();
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto params = bounded_json::parse<nlohmann::ordered_json>(text);
  if (params.is_discarded()) return 0;
  const size_t pick = data[0] % (kBarrageSwitch + 1);
  auto& barrage = *std::get<2>(states);
  if (pick == kMoreShareParams) {
    readMoreShareParams(params);
  } else if (pick == kBarrageSwitch) {
    const bool before = barrage.isShow();
    bool refused = false;
    try {
      barrage.syncNativeData(params);
    } catch (const HostMessageFormatError&) {
      // Parameters that do not read fail the sync, as in the engine, and change nothing.
      refused = true;
    }
    const bool named = params.is_object() && params.contains("show") && params["show"].is_boolean();
    if (barrage.isShow() != (named && !refused ? params["show"].get<bool>() : before))
      __builtin_trap();
  } else {
    // A command whose parameters do not read fails its handling, which the
    // engine's guarded zone takes.
    try {
      ZelkMeetingChannel::instance().deliver(kCommands[pick], toEncodable(params));
    } catch (const std::exception&) {
    }
  }
  clock.advance(1'000);
  if (barrage.messages().size() > ConfMessagesStateChangeNotifier::kCapacity) __builtin_trap();
  const auto& lum = *std::get<0>(states);
  if (lum.backButtonState && enumPosition(lum.backButtonState->button) != 0) __builtin_trap();
  if (lum.lumShareBackEnable() && !lum.backButtonState) __builtin_trap();
  // What the scripted host left unanswered ends with the input, as it would
  // when the host went away: nothing waits into the next input or past exit.
  host.endPendingReplies();
  clock.flush();
  host.clearSent();
  return 0;
}
