#include "app/casting/logic/calendar_logic.h"

#include <cstdlib>

#include "app/casting/model/casting_host_records.h"
#include "app/services/http.h"
#include "app/services/log_util.h"
#include "app/services/native_info.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"

namespace {

constexpr char kTag[] = "QZWireless-CalendarLogic";

// The host supplies the address; this one stands when it has none.
std::string defaultCalendarServer() {
  const char* value = std::getenv("VELACORD_CALENDAR_SERVER");
  return value ? value : "";
}

}  // namespace

QCoro::Task<QeCalLocationListResult> CalendarLogic::getQeCalendarLocationList() {
  const int64_t now = engine::now() / 1000;
  const std::string url =
      co_await NativeInfo::getServerUrl(defaultCalendarServer(), "/appointment/location/get", "qe_calendar_server");
  LogUtil::info(kTag, "getQeCalendarLocationList url:: " + url + ",startTime=" + std::to_string(now) +
                          ",end=" + std::to_string(now + 600));
  // Named, not a temporary of the co_await's expression, which gcc 12 may destroy twice.
  HttpBody body = nlohmann::ordered_json{{"startTime", now}, {"endTime", now + 600}};
  const HttpResponse response = co_await HttpUtils::post(url, std::move(body));
  LogUtil::info(kTag, "getQeCalendarLocationList response:: " + bounded_json::dump(response.data));
  QeCalLocationListResult result = QeCalLocationListResult::fromJson(response.data);
  if (result.code != 200) throw SearchLocationException(-1, "日程会议室信息请求失败");
  co_return result;
}
