// The work-status window's route "data" (tolerant Base64 of UTF-8 JSON), as
// the window router reads it: the status data and its emoji catalogue, or
// an error (the window then cannot show its first page).
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "app/workstatus/status_emotion_manager.h"
#include "app/workstatus/work_status_data.h"
#include "app/workstatus/work_status_sync_receiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    const WorkStatusData status = WorkStatusData::fromJson(WorkStatusSyncReceiver::decodeStatusData(
        std::string(reinterpret_cast<const char*>(data), size)));
    StatusEmotionManager::getInstance().setData(status.statusIcons);
    for (const auto& item : status.items) {
      if (!item || item->isChoiced) __builtin_trap();
    }
    if (status.choicedItem && !status.choicedItem->isChoiced) __builtin_trap();
  } catch (const std::exception&) {
  }
  return 0;
}
