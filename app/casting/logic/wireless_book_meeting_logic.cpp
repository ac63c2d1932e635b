#include "app/casting/logic/wireless_book_meeting_logic.h"

#include <cstdlib>

#include "app/casting/logic/calendar_logic.h"
#include "app/casting/logic/wireless_fe_logic.h"
#include "app/casting/logic/wireless_report.h"
#include "app/services/http.h"
#include "app/services/log_util.h"
#include "app/services/native_info.h"

namespace {

constexpr char kTag[] = "QZWirelessBookMeetingLogic";

std::string defaultWorkflowServer() {
  const char* value = std::getenv("VELACORD_WORKFLOW_SERVER");
  return value ? value : "";
}

std::string text(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "null"; }

}  // namespace

WirelessBookMeetingLogic& WirelessBookMeetingLogic::instance() {
  static WirelessBookMeetingLogic* logic = new WirelessBookMeetingLogic();
  return *logic;
}

QCoro::Task<void> WirelessBookMeetingLogic::bindFreeCastcodeToCalendar(CastScreenInfo current) {
  const int64_t kind = WirelessFeLogic::instance().castCodeType();
  if (kind != 1) {
    LogUtil::info(kTag, "投屏码非手动输入，不绑定免输投屏码:" + std::to_string(kind));
    co_return;
  }
  QeCalLocationListResult list;
  try {
    list = co_await CalendarLogic::getQeCalendarLocationList();
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("bindFreeCastcodeToCalendar::") + e.what());
    co_return;
  }
  const auto& meetings = list.data.locations;
  if (!meetings || meetings->empty()) {
    LogUtil::info(kTag, "不存在会邀，不绑定免输投屏码");
    co_return;
  }
  if (meetings->size() > 1) {
    LogUtil::info(kTag, "会邀非只1个，不绑定免输投屏码");
    co_return;
  }
  const Locations& meeting = meetings->front();
  LogUtil::info(kTag, "绑定免输投屏码到日程：id:" + text(meeting.id) + "，masterId:" + text(meeting.masterId) +
                          ",recurrenceId:" + text(meeting.recurrenceId) + ",castCode:" + current.tpCode +
                          ",location:" + current.roomName);
  AppointmentBindMeetingRoomRequest request;
  request.id = meeting.id.value_or(0);
  request.masterId = meeting.masterId.value_or(0);
  request.recurrenceId = meeting.recurrenceId.value_or(0);
  request.expiredTime = meeting.endTime.value_or(0);
  request.projectorCode = current.tpCode;
  request.location = current.roomName;
  const auto answer = co_await appointmentBindMeetingRoom(std::move(request));
  WirelessReport::secondWirelessWithoutInputCode(answer && answer->code == 200 ? 1 : 2);
}

QCoro::Task<std::optional<AppointmentBindMeetingRoomResponse>> WirelessBookMeetingLogic::appointmentBindMeetingRoom(
    AppointmentBindMeetingRoomRequest request) {
  try {
    const std::string url = co_await NativeInfo::getServerUrl(
        defaultWorkflowServer(), "/workflow/api/meeting/appointment/bindMeetingRoom", "");
    const nlohmann::ordered_json json = request.toJson();
    LogUtil::info(kTag, "appointmentBindMeetingRoom url:: " + url + ",request=" + json.dump());
    HttpBody body = json;
    const HttpResponse response = co_await HttpUtils::post(url, std::move(body));
    co_return AppointmentBindMeetingRoomResponse::fromJson(response.data);
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("appointmentBindMeetingRoom::") + e.what());
  }
  co_return std::nullopt;
}
