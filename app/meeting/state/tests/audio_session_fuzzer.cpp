// The host's audio-session events as any text the host may send: unreadable
// ones must be logged and dropped, never crash or reach a listener wrongly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/meeting/state/audio_manager.h"
#include "app/services/testing/host_api_script.h"
#include "platform/engine/testing/virtual_scheduler.h"

namespace {

class CountingListener : public AudioManagerListener {
 public:
  void audioSessionInterrupted(bool) override { ++events; }
  void audioSessionPortDidChanged() override { ++events; }
  void audioSessionModeChanged() override { ++events; }
  int events = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  static app_testing::HostApiScript host;
  static const auto listener = [] {
    auto l = std::make_shared<CountingListener>();
    AudioManager::instance().registerListener(l);
    return l;
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  AudioManager::instance().handleReceiveMessage(
      NA2FrontMessage{"audio_session_manager_event", text});
  clock.runUntilIdle();
  host.clearSent();
  return 0;
}
