// The host's "update_work_status" parameters: read whole into the emoji
// catalogue and a WorkStatusSyncEvent, or refused with an error.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/services/event_bus.h"
#include "app/workstatus/status_emotion_manager.h"
#include "app/workstatus/work_status_sync_receiver.h"
#include "platform/engine/testing/virtual_scheduler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::testing::VirtualScheduler clock;
  static engine::ScopedScheduler use(clock);
  static EventBus bus;
  WorkStatusSyncReceiver receiver(bus);
  try {
    receiver.onReceiveMsg(NA2FrontMessage{"update_work_status",
                                          std::string(reinterpret_cast<const char*>(data), size)});
  } catch (const std::exception&) {
  }
  if (StatusEmotionManager::getInstance().getIconPathById("\x01no such id") != kFallbackEmojiPath)
    __builtin_trap();
  clock.runUntilIdle();
  return 0;
}
