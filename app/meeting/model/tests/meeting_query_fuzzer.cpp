// Feeds the service's answer to a booked-meeting query to its reader, then
// derives the detail page's map and time text from what was read. Only the
// model's type errors may come out.
#include <cstdint>
#include <string>

#include "app/meeting/model/data/meeting_query_records.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MeetingLog::setSink([](char, const std::string&, const std::string&) {});
  const Json j =
      bounded_json::parse<Json>(std::string_view(reinterpret_cast<const char*>(data), size));
  if (j.is_discarded()) return 0;
  try {
    const MeetingQueryResponse response = MeetingQueryResponse::fromJson(j);
    (void)response.toJson().dump();
    if (response.data) {
      (void)response.data->isConfFull();
      (void)response.data->isConfLocked();
      (void)response.data->getShowTimeText();
      (void)response.data->getDetailPageInfo().dump();
    }
  } catch (const MeetingTypeError&) {
  }
  return 0;
}
