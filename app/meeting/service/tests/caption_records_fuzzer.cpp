// Feeds caption-record replies of the AI-minutes service to the merge into a
// conference: the input is a JSON map {"records": [...], "tags": [...]}.
// Unreadable replies must end in an error, never in a crash.
#include <cstdint>
#include <exception>
#include <string>

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/services/testing/host_api_script.h"
#include "platform/bounded_json/bounded_json.h"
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
  MeetingLog::setSink([](char, const std::string&, const std::string&) {});
  const auto input =
      bounded_json::parse<Json>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (input.is_discarded() || !input.is_object()) return 0;
  const Json records = input.value("records", Json::array());
  const Json tags = input.value("tags", Json::array());
  if (!records.is_array() || !tags.is_array()) return 0;
  Conference conference;
  conference.cid = 1;
  conference.allMembersMap.put(2, ConferenceMember::create(2, std::nullopt, "M"));
  try {
    ZelkMeetingSmartRecordService::updateAsrRecordsMap(conference, records, tags);
  } catch (const std::exception&) {
  }
  return 0;
}
