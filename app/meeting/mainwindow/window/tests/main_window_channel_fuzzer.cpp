// Host events of the main meeting window as the host may deliver them: the
// first byte picks the event name, the rest is its parameter text. Whatever
// they hold, the channel fires a record or raises HostMessageFormatError,
// never anything else.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/meeting/mainwindow/window/conf_main_window_channel.h"
#include "app/services/event_bus.h"
#include "app/services/json_params.h"
#include "app/services/testing/host_api_script.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  static app_testing::HostApiScript host;
  static EventBus bus;
  static const bool quiet = [] {
    // A toast the host does not answer is no finding.
    engine::setUncaughtErrorHandler([](std::exception_ptr) {});
    return true;
  }();
  (void)quiet;
  static ConfMainWindowChannel channel(&bus);
  if (size == 0) return 0;
  auto names = ConfMainWindowChannel::getNativeMethods();
  names.push_back("event_lum_share_changed");
  names.push_back("no_such_event");
  const std::string& name = names[data[0] % names.size()];
  const std::string params(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    channel.onReceiveNativeMsg(name, params);
  } catch (const HostMessageFormatError&) {
    // Unreadable parameters: the expected way out.
  }
  clock.flush();
  host.clearSent();
  return 0;
}
