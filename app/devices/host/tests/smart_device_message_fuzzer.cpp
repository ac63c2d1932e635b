// Feeds the host's "smart_device_event" parameters to the device window's
// receiver. Data of the wrong kind may raise LinkRecordError (the engine
// reports it); nothing else may escape, and nothing may crash. The
// requests it makes to the device fail here: there is no channel.
#include <cstdint>
#include <string>

#include "app/devices/host/smart_device_message_receiver.h"
#include "app/devices/link/global.h"
#include "app/devices/link/link_errors.h"
#include "app/services/log_utils.h"
#include "platform/engine/testing/virtual_scheduler.h"
#include "platform/engine/uncaught_errors.h"

using namespace device_link;

namespace {

struct World {
  World() : use(clock), receiver(bus) {
    LogUtils::setPrintCallback([](LogUtils::Level, const std::string&, const std::string&) {});
    engine::setUncaughtErrorHandler([](std::exception_ptr) {});
    Global::connectDeviceType = ConnectDeviceType::Client;
  }
  engine::testing::VirtualScheduler clock;
  engine::ScopedScheduler use;
  EventBus bus;
  SmartDeviceMessageReceiver receiver;
};

World& world() {
  static World* w = new World();
  return *w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  const std::string message(reinterpret_cast<const char*>(data), size);
  try {
    w.receiver.receiveMessage(message);
  } catch (const LinkRecordError&) {
  }
  w.clock.runUntilIdle(60'000);
  return 0;
}
