// Host events and commands of the main content as the host or another
// engine may send them: the first byte picks the event, the rest is its
// JSON parameters (for the idle reminder: its two texts, split at the first
// ","). Whatever they hold, the content must neither crash nor raise the
// idle reminder from a wait that is no whole number.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_window_channel.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/event_bus.h"
#include "app/services/json_params.h"
#include "app/services/testing/host_api_script.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// A whole number of seconds: decimal digits only, within what a 64-bit count holds.
bool wholeNumber(const std::string& text) {
  if (text.empty()) return false;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    if (value > (INT64_MAX - (c - '0')) / 10) return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

void dispatch(ConfMainContentStateChangeNotifier& content, EventBus& bus, int pick,
              const Json& params) {
  switch (pick) {
    case 0:
      bus.fire(AINotePannelEvent{params});
      break;
    case 1:
      bus.fire(MeetingSummaryPannelEvent{params});
      break;
    case 2:
      bus.fire(InterviewSpaceEvent{params});
      break;
    case 3:
      bus.fire(CodingPannelEvent{params});
      break;
    case 4:
      bus.fire(ScreenShotEvent{});
      break;
    case 5:
      content.timerPageCommand("timer_status_page_action", params);
      break;
    case 6:
      content.timerPageCommand("show_timer_status_page", params);
      break;
    default:
      content.timerPageCommand("show_setup_timer_page", params);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  static app_testing::HostApiScript host;
  static EventBus bus;
  static std::shared_ptr<ConfMainContentStateChangeNotifier> content = [] {
    engine::setUncaughtErrorHandler([](std::exception_ptr) {});
    ZelkMeetingModuleCenter::shared().init();
    clock.runUntilIdle();
    return ConfMainContentStateChangeNotifier::create(&bus);
  }();
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const int pick = data[0] % 9;
  if (pick == 8) {
    const auto comma = text.find(',');
    const std::string wait = text.substr(0, comma);
    const std::string idle = comma == std::string::npos ? "" : text.substr(comma + 1);
    content->stopIdleTimer();
    content->setIdleShouldCancel(false);
    content->onIdleShouldCancel(wait, idle);
    if (content->idleShouldCancel() && !wholeNumber(wait)) __builtin_trap();
    clock.advance(2000);
    host.endPendingReplies();
    clock.flush();
    host.clearSent();
    return 0;
  }
  const Json params = bounded_json::parse<Json>(text);
  if (params.is_discarded()) return 0;
  // A command whose parameters the content refuses throws, as in the engine,
  // whose guarded zone reports it; the harness goes on as the engine does.
  try {
    dispatch(*content, bus, pick, params);
  } catch (const std::exception&) {
  }
  clock.advance(1000);
  // What the scripted host left unanswered ends with the input, as it would
  // when the host went away: nothing waits into the next input or past exit.
  host.endPendingReplies();
  clock.flush();
  host.clearSent();
  return 0;
}
