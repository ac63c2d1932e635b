// Meeting-state pushes and info requests as another engine may send them:
// the first byte picks the receiving side (even: a window engine applying
// "update_conference_info", odd: the main engine answering
// "request_conference_info"), the rest is the JSON parameter map. Bad maps
// must end in an error, never in a crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/testing/host_api_script.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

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
  const auto params = nlohmann::ordered_json::parse(data + 1, data + size, nullptr, false);
  if (params.is_discarded()) return 0;
  ConfEngineStateUtil& util = ConfEngineStateUtil::init(
      toMain ? ConfFrontEngineType::voipMain : ConfFrontEngineType::deskTopBar);
  try {
    if (toMain) {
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
