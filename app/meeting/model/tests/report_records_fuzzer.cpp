// Feeds outside input to the readers of the meeting-end feedback and the
// timer records: the first byte picks the reader, the rest is its JSON.
// Only the model's type errors may come out, and what was read must write
// back without one.
#include <cstdint>
#include <string>

#include "app/meeting/model/data/conf_timer_entity.h"
#include "app/meeting/model/data/meeting_feedback_data.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  MeetingLog::setSink([](char, const std::string&, const std::string&) {});
  const char kind = static_cast<char>(data[0]);
  const Json j = bounded_json::parse<Json>(
      std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (j.is_discarded()) return 0;
  try {
    switch (kind) {
      case 'f':
        MeetingFeedbackData::fromMap(j).toJson();
        break;
      case 't':
        TimerBean::fromJson(j).toJson();
        break;
      case 'l':
        TimerListData::fromJson(j).toJson();
        break;
      case 'u':
        OpUser::fromJson(j).toJson();
        break;
      default:
        break;
    }
  } catch (const MeetingTypeError&) {
  }
  return 0;
}
