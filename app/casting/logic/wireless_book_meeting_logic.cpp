#include "app/casting/logic/wireless_book_meeting_logic.h"

#include <cstdlib>

#include "app/casting/logic/calendar_logic.h"
#include "app/casting/logic/wireless_fe_logic.h"
#include "app/casting/logic/wireless_report.h"
#include "app/meeting/channels/zelk_multi_media_protocol_processor.h"
#include "app/services/convert_utils.h"
#include "app/services/http.h"
#include "app/services/log_util.h"
#include "app/services/native_info.h"
#include "app/services/user_manager.h"

namespace {

constexpr char kTag[] = "QZWirelessBookMeetingLogic";

std::string defaultWorkflowServer() {
  const char* value = std::getenv("VELACORD_WORKFLOW_SERVER");
  return value ? value : "";
}

std::string text(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "null"; }

}  // namespace

WirelessBookMeetingLogic& WirelessBookMeetingLogic::instance() { return *shared(); }

std::shared_ptr<WirelessBookMeetingLogic> WirelessBookMeetingLogic::shared() {
  static auto* logic = new std::shared_ptr<WirelessBookMeetingLogic>(new WirelessBookMeetingLogic());
  return *logic;
}

std::string WirelessBookMeetingLogic::getFilterMeetingName(const std::string& booked) {
  const size_t first = booked.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return "";
  const std::string name = booked.substr(first, booked.find_last_not_of(" \t\r\n") - first + 1);
  if (const size_t sep = name.find(" - "); sep != std::string::npos) {
    std::string head = name.substr(0, sep);
    if (const size_t hyphen = head.find('-'); hyphen != std::string::npos && hyphen > 0) head.resize(hyphen);
    return head + " " + name.substr(name.rfind(" - ") + 3);
  }
  const size_t space = name.find(' ');
  if (space == std::string::npos || space == 0) return name;
  const size_t hyphen = name.find('-', space);
  return hyphen == std::string::npos ? name : name.substr(0, hyphen);
}

std::optional<meeting_room::DeviceInfo> WirelessBookMeetingLogic::getDeviceByTypeId(
    const std::vector<meeting_room::DeviceInfo>& devices, int64_t typeId) {
  for (const auto& d : devices)
    if (d.deviceTypeId == typeId) return d;
  return std::nullopt;
}

bool WirelessBookMeetingLogic::hasCiscoDevice(const std::vector<meeting_room::DeviceInfo>& devices) {
  return getDeviceByTypeId(devices, kCiscoDevice).has_value();
}

std::optional<meeting_room::DeviceInfo> WirelessBookMeetingLogic::getHighestPriorityDeviceInRoom(
    const std::optional<std::vector<meeting_room::DeviceInfo>>& devices) {
  if (!devices || devices->empty() || hasCiscoDevice(*devices)) return std::nullopt;
  if (auto box = getDeviceByTypeId(*devices, kRoomBox)) return box;
  return getDeviceByTypeId(*devices, kRoomTv);
}

int64_t WirelessBookMeetingLogic::transCalendarDeviceInfo2UiStatus(const meeting_room::DeviceInfo& device,
                                                                   const BookCalendarInfo& meeting) {
  if (meeting.bzStatus == 1 || !meeting.members || meeting.members->empty()) return 0;
  const auto uid = device.uid ? ConvertUtils::asT<int64_t>(nlohmann::ordered_json(*device.uid)) : std::nullopt;
  if (!uid) return 0;
  for (const auto& m : *meeting.members) {
    if (m.uid != uid) continue;
    switch (m.status.value_or(-1)) {
      case 1: return 1;
      case 2: return 2;
      case 3: return m.reason == 4 ? 7 : 3;
      case 4: return 4;
      case 6: return 5;
      default: return 0;
    }
  }
  return 0;
}

QCoro::Task<InviteResponseEntity> WirelessBookMeetingLogic::sendInviteRequest(InviteRequestEntity entity) {
  LogUtil::info(kTag, "sendInviteRequest::" + entity.toString());
  auto request = BaseWrapperCommand::create<MultimediaInviteRequest>(std::move(entity));
  const BaseWrapperResponse reply = co_await ZelkMultiMediaProtocolProcessor::shard().sendCommand(request);
  InviteResponseEntity answer(reply);
  LogUtil::info(kTag, "sendInviteRequest answer::" + answer.toString());
  co_return answer;
}

QCoro::Task<std::optional<BaseResponse>> WirelessBookMeetingLogic::cancelInvite(int64_t cid, int64_t deviceUid,
                                                                                std::optional<std::string> inviteId) {
  std::vector<int64_t> uids{deviceUid};
  co_return co_await manageConference(cid, std::move(inviteId), std::move(uids));
}

QCoro::Task<std::optional<BaseResponse>> WirelessBookMeetingLogic::manageConference(
    int64_t cid, std::optional<std::string> inviteId, std::vector<int64_t> uids) {
  auto request = BaseWrapperCommand::create<WirelessCancelInviteRequest>(cid, std::move(inviteId), std::move(uids));
  LogUtil::info(kTag, "manageConference::" + request->toString());
  const auto reply = co_await MultimediaCommand::sendMultimediaCommand(request);
  if (!reply) co_return std::nullopt;
  co_return static_cast<const BaseResponse&>(*reply);
}

void WirelessBookMeetingLogic::onInviteAckNotify(const MultimediaInviteAckNotify& notify) {
  LogUtil::info(kTag, "onInviteAckNotify::" + notify.toString());
}

WirelessCancelInviteRequest::WirelessCancelInviteRequest(int64_t cid, std::optional<std::string> inviteId,
                                                         std::vector<int64_t> uids)
    : MultimediaCommand("manage", {.cid = std::to_string(cid), .type = "0"}), uids_(std::move(uids)) {
  addCommandHead("action", "cancel_add");
  addCommandHead("uid", UserManager::currentUidStr());
  if (inviteId) addCommandHead("invite_id", *inviteId);
  addCommandHead("refer_from", "6");
}

std::optional<std::string> WirelessCancelInviteRequest::createCommandBody() {
  xmlBuilder.element("conference", [&] {
    xmlBuilder.element("member_set", [&] {
      for (int64_t uid : uids_)
        xmlBuilder.element("member", [&] { xmlBuilder.attribute("imid", std::to_string(uid)); });
    });
  });
  return xmlBuilder.buildDocument();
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
