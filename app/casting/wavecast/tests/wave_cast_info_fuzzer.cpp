// The host's "recv_wave_cast_info" event through the channel manager: any
// text is taken or refused, and only a text "cast_code" reaches the delegate,
// unchanged.
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "app/casting/wavecast/wave_cast_controller.h"
#include "app/services/testing/host_api_script.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Keeps a count beside the code, since the same code heard twice leaves last unchanged and only
// count shows the second delivery.
struct Heard : RecvWaveCastCodeDelegate {
  void onRecvWaveCastCode(const std::string& code) override {
    last = code;
    ++count;
  }
  std::string last;
  int count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // These statics are made once and serve all later inputs of the process, so the count and the
  // registered delegate carry over from input to input.
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  static app_testing::HostApiScript host;
  static const bool answered = [] {
    host.answerHostEvent("isWaveListening", channels::EncodableValue(true));
    host.answerHostEvent("stopWaveListen", channels::EncodableValue(true));
    host.answerHostEvent("registerDelegate", channels::EncodableValue());
    return true;
  }();
  (void)answered;
  static const bool quiet = [] {
    // Detached requests report their failures here and not to the try block below, so the empty
    // handler keeps such a report from ending the run.
    engine::setUncaughtErrorHandler([](std::exception_ptr) {});
    return true;
  }();
  (void)quiet;
  // The controller holds delegates weakly; this pointer is what keeps the delegate alive between
  // inputs.
  static const auto heard = std::make_shared<Heard>();
  static const bool registered = [] {
    WaveCastManager::install();
    WaveCastController::instance().registerDelegate(heard);
    return true;
  }();
  (void)registered;

  const std::string text(reinterpret_cast<const char*>(data), size);
  // Taken for each input because count is never set back.
  const int before = heard->count;
  bool taken = true;
  try {
    DesktopChannelManager::instance().onDeskEventReceiver(
        NA2FrontMessage{"recv_wave_cast_info", text});
  } catch (const std::exception&) {
    taken = false;
  }
  // Finishes the listening question and the stop that a heard code sets off, so that no work of
  // this input runs during the next one.
  clock.runUntilIdle();
  host.clearSent();
  // Traps when a text passed without an exception but was not heard exactly once, or when a
  // refused text still raised the count by one.
  if (taken != (heard->count == before + 1)) __builtin_trap();
  if (taken) {
    // Parses the text again, apart from the receiver, to compare the code in the text with the one
    // heard.
    const auto map = bounded_json::parse<nlohmann::json>(text);
    if (!map.is_object() || !map.contains("cast_code") || !map["cast_code"].is_string() ||
        map["cast_code"].get<std::string>() != heard->last)
      __builtin_trap();
  }
  return 0;
}
