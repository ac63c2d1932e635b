// Feeds outside input to the readers of the meeting side's HTTP replies. The
// first byte picks the reader, the rest is the reply body. A body that is
// not JSON is the shared client's failure and ends here; a reader may only
// fail with its own error kinds (a value of the wrong kind).
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/meeting/channels/http/meeting_http_records.h"
#include "app/meeting/model/data/book_meeting_records.h"
#include "app/meeting/model/data/meeting_detail_entity.h"
#include "app/meeting/model/data/meeting_query_records.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/bounded_json/bounded_json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    MeetingLog::setSink([](char, const std::string&, const std::string&) {});
    return true;
  }();
  (void)quiet;
  if (size == 0 || size > 64 * 1024) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Json body = bounded_json::parse<Json>(text);
  if (body.is_discarded()) return 0;
  try {
    switch (data[0] % 6) {
      case 0: {
        auto r = MeetingQueryResponse::fromJson(body);
        if (r.data) {
          (void)r.data->isConfLocked();
          (void)r.data->isConfFull();
          // The detail the windows show and pass on is made from it.
          const auto detail = MeetingDetailEntity::fromMeetingQueryInfo(*r.data);
          (void)detail.toJson().dump();
          (void)detail.shownSubject();
        }
        (void)r.toJson().dump();
        break;
      }
      case 1:
        (void)ZelkConfTimerListResponse::fromJson(body).toJson().dump();
        break;
      case 2:
        (void)QeBMLumShareGetChatRecordListResponse::fromJson(body).total;
        break;
      case 3:
        (void)BookMeetingJoinResponse::fromJson(body).toJson().dump();
        break;
      case 4:
        (void)BookMeetingDocResponse::fromJson(body).toJson().dump();
        break;
      case 5:
        (void)ZelkMeetingSearchResponse::fromJson(body).toJson().dump();
        break;
    }
  } catch (const MeetingTypeError&) {
  }
  return 0;
}
