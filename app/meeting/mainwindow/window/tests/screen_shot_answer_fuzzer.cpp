// The host's answer to "get_screen_shot" as raw reply bytes: whatever they
// hold, reading the picture out of them must neither crash nor hand on
// anything but the decoded "image" text.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/services/testing/host_api_script.h"
#include "platform/engine/testing/await_task.h"
#include "platform/engine/testing/virtual_scheduler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  static app_testing::HostApiScript host;
  static bool installed = [] {
    ZelkMeetingChannel::instance().installHandlers();
    return true;
  }();
  (void)installed;
  host.answerBytes(kMeetingToHostWithResponse, channels::ByteBuffer(data, data + size));
  try {
    auto image = engine::testing::awaitTask(
        clock, ConfWindowStateChangeNotifier::_getScreenShotFromNative("share_screen"));
    if (image && image->empty()) __builtin_trap();
  } catch (const std::exception&) {
    // A reply that is no answer map fails the request; that is its error.
  }
  host.clearSent();
  clock.runUntilIdle();
  return 0;
}
