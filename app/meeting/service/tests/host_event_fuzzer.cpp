// Host events of the main meeting engine as the host may send them: the
// first byte picks the event or command, the rest is its parameter text.
// Whatever the text, the conference service must neither crash nor leave
// its current conference absent.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/testing/host_api_script.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

const char* const kMessages[] = {"Meeting",
                                 "account_kicked_out",
                                 "listening_screenshot",
                                 "system_sleep_state_changed",
                                 "add_member_reply",
                                 "event_send_tcp_report"};
const char* const kCommands[] = {"native_incoming", "background_change_event",
                                 "system_pstn_call_state_event", "change_mic_state",
                                 "queryOfflineConfList24h"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  static app_testing::HostApiScript host;
  static const bool started = [] {
    engine::setUncaughtErrorHandler([](std::exception_ptr) {});
    ZelkMeetingModuleCenter::shared().init();
    clock.runUntilIdle();
    return true;
  }();
  (void)started;
  if (size == 0) return 0;
  auto& service = ZelkMeetingModuleCenter::shared().conferenceService();
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const uint8_t pick = data[0];
  try {
    if (pick & 0x80) {
      NA2FrontMessage message;
      message.event = kMessages[(pick & 0x7f) % std::size(kMessages)];
      message.params = text;
      service.onReceiveMsg(message);
    } else {
      const auto params = bounded_json::parse<nlohmann::ordered_json>(text);
      if (!params.is_discarded())
        service.handleHostMessage(kCommands[pick % std::size(kCommands)], params);
    }
  } catch (const std::exception&) {
    // Parameters of the wrong kind: the expected way out.
  }
  clock.advance(70'000);
  if (!service.currentConf) __builtin_trap();
  host.clearSent();
  return 0;
}
