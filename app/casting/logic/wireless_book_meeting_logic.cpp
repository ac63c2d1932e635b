#include "app/casting/logic/wireless_book_meeting_logic.h"

#include <QUrl>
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
#include "platform/bounded_json/bounded_json.h"

namespace {

constexpr char kTag[] = "QZWirelessBookMeetingLogic";

// The host supplies the addresses; these stand when it has none.
std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}
std::string defaultWorkflowServer() { return setting("VELACORD_WORKFLOW_SERVER"); }
std::string defaultMeetingServer() { return setting("VELACORD_MEETING_SERVER"); }
std::string defaultSearchServer() { return setting("VELACORD_SEARCH_SERVER"); }

std::string dumped(const nlohmann::ordered_json& json) { return bounded_json::dump(json); }

const nlohmann::ordered_json& objectReply(const nlohmann::ordered_json& data, const char* what) {
  if (!data.is_object()) throw std::runtime_error(std::string(what) + ": the reply is no object");
  return data;
}

// What a URI component may keep unescaped.
std::string uriComponent(const std::string& text) {
  return QUrl::toPercentEncoding(QString::fromStdString(text), "!*'()").toStdString();
}

constexpr int kRoomSearchPageSize = 20;

std::string text(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "null"; }

// White space of every kind at both ends goes, a non-breaking or ideographic
// space and a byte-order mark too: room names are typed into the calendar.
std::string trimmed(const std::string& text) {
  const QString whole = QString::fromStdString(text);
  const auto blank = [](QChar c) { return c.isSpace() || c == QChar(0xFEFF); };
  qsizetype begin = 0;
  qsizetype end = whole.size();
  while (begin < end && blank(whole[begin])) ++begin;
  while (end > begin && blank(whole[end - 1])) --end;
  return whole.mid(begin, end - begin).toStdString();
}

}  // namespace

WirelessBookMeetingLogic& WirelessBookMeetingLogic::instance() { return *shared(); }

std::shared_ptr<WirelessBookMeetingLogic> WirelessBookMeetingLogic::shared() {
  static auto* logic = new std::shared_ptr<WirelessBookMeetingLogic>(new WirelessBookMeetingLogic());
  return *logic;
}

std::string WirelessBookMeetingLogic::getFilterMeetingName(const std::string& booked) {
  const std::string name = trimmed(booked);
  if (const size_t sep = name.find(" - "); sep != std::string::npos) {
    std::string head = name.substr(0, sep);
    if (const size_t hyphen = head.find('-'); hyphen != std::string::npos && hyphen > 0) head.resize(hyphen);
    // The last of the pieces the separators cut, each separator taken after
    // the one before it ("A - - B" is "A" and "- B").
    size_t last = sep + 3;
    for (size_t next; (next = name.find(" - ", last)) != std::string::npos;) last = next + 3;
    return head + " " + name.substr(last);
  }
  const size_t space = name.find(' ');
  if (space == std::string::npos || space == 0) return name;
  const size_t hyphen = name.find('-', space);
  return hyphen == std::string::npos ? name : name.substr(0, hyphen);
}

std::optional<Deviceinfo> WirelessBookMeetingLogic::getDeviceByTypeId(
    const std::vector<Deviceinfo>& devices, int64_t typeId) {
  for (const auto& d : devices)
    if (d.deviceTypeId == typeId) return d;
  return std::nullopt;
}

bool WirelessBookMeetingLogic::hasCiscoDevice(const std::vector<Deviceinfo>& devices) {
  return getDeviceByTypeId(devices, kCiscoDevice).has_value();
}

std::optional<Deviceinfo> WirelessBookMeetingLogic::getHighestPriorityDeviceInRoom(
    const std::optional<std::vector<Deviceinfo>>& devices) {
  if (!devices || devices->empty() || hasCiscoDevice(*devices)) return std::nullopt;
  if (auto box = getDeviceByTypeId(*devices, kRoomBox)) return box;
  return getDeviceByTypeId(*devices, kRoomTv);
}

int64_t WirelessBookMeetingLogic::transCalendarDeviceInfo2UiStatus(const Deviceinfo& device,
                                                                   const BookCalendarInfo& meeting) {
  return bookedDeviceUiStatus(device, meeting);
}

QCoro::Task<QueryBookCalendarListResult> WirelessBookMeetingLogic::getQeCalendarList() {
  const std::string url =
      co_await NativeInfo::getServerUrl(defaultWorkflowServer(), "/workflow/api/meeting/list/locations", "");
  LogUtil::info(kTag, "getQeCalendarList url:: " + url);
  const nlohmann::ordered_json data = co_await HttpUtils::get(url);
  LogUtil::info(kTag, "getQeCalendarList response:: " + dumped(data));
  co_return QueryBookCalendarListResult::fromJson(objectReply(data, "getQeCalendarList"));
}

QCoro::Task<QueryDeviceCastCodeResponse> WirelessBookMeetingLogic::getDeviceProjectionCode(
    QueryDeviceCastCodeRequest request) {
  const std::string url = co_await NativeInfo::getServerUrl(defaultMeetingServer(), "/meeting/deviceProjectionCode", "");
  const nlohmann::ordered_json json = request.toJson();
  LogUtil::info(kTag, "getDeviceProjectionCode url:: " + url + ",request=" + dumped(json));
  HttpBody body = json;
  const HttpResponse response = co_await HttpUtils::post(url, std::move(body));
  LogUtil::info(kTag, "getDeviceProjectionCode response:: " + dumped(response.data));
  co_return QueryDeviceCastCodeResponse::fromJson(objectReply(response.data, "getDeviceProjectionCode"));
}

QCoro::Task<QueryDevicesInMeetingResponse> WirelessBookMeetingLogic::queryDevicesInMeetingRoom(std::string room) {
  const std::string base = co_await NativeInfo::getServerUrl(defaultSearchServer(), "/search/meetings", "");
  const std::string url = base + "?q=" + uriComponent(room) +
                          "&type=meetings&pageSize=" + std::to_string(kRoomSearchPageSize) + "&v=2";
  LogUtil::info(kTag, "queryDevicesInMeetingRoom url:: " + url);
  const HttpResponse response = co_await HttpUtils::post(url);
  LogUtil::info(kTag, "queryDevicesInMeetingRoom response:: " + dumped(response.data));
  QueryDevicesInMeetingResponse answer = QueryDevicesInMeetingResponse::fromJson(response.data);
  if (answer.code != 0)
    throw RoomSearchError(answer.code, "the room search answered code " + text(answer.code));
  co_return answer;
}

QCoro::Task<std::optional<QueryFreeCastcodeResponse>> WirelessBookMeetingLogic::queryFreeCastcode(
    QueryFreeCastcodeRequest request) {
  try {
    const std::string url = co_await NativeInfo::getServerUrl(
        defaultWorkflowServer(), "/workflow/api/meeting/appointment/getProjectorCode", "");
    const nlohmann::ordered_json json = request.getRequest();
    LogUtil::info(kTag, "queryFreeCastcode url:: " + url + ",request=" + dumped(json));
    HttpBody body = json;
    const HttpResponse response = co_await HttpUtils::post(url, std::move(body));
    LogUtil::info(kTag, "queryFreeCastcode response:: " + dumped(response.data));
    co_return QueryFreeCastcodeResponse::fromJson(response.data);
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("queryFreeCastcode::") + e.what());
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<std::vector<BookingMeetingDeviceInfoBean>>> WirelessBookMeetingLogic::getBookMeetingList() {
  try {
    const QueryBookCalendarListResult calendar = co_await getQeCalendarList();
    if (!calendar.data || calendar.data->empty()) {
      LogUtil::info(kTag, "getBookMeetingList: no booked meetings");
      co_return std::nullopt;
    }
    std::vector<BookingMeetingDeviceInfoBean> list;
    for (const BookCalendarInfo& meeting : *calendar.data) {
      if (!meeting.locations) continue;
      for (const std::string& location : *meeting.locations) {
        // One search at a time, in booking order.
        const QueryDevicesInMeetingResponse found = co_await queryDevicesInMeetingRoom(getFilterMeetingName(location));
        const auto& rooms = found.data.items;
        if (!rooms || rooms->empty()) continue;
        const RoomInfo& room = rooms->front();
        const auto device = getHighestPriorityDeviceInRoom(room.deviceinfo);
        if (!device) continue;
        list.push_back(BookingMeetingDeviceInfoBean::fromDeviceinfo(*device, meeting, room));
      }
    }
    LogUtil::info(kTag, "getBookMeetingList: " + std::to_string(list.size()) + " devices");
    co_return list;
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("getBookMeetingList::") + e.what());
  }
  co_return std::nullopt;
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
  LogUtil::info(kTag, "manageConference answer::" + (reply ? text(reply->code) : std::string("none")));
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

QCoro::Task<void> WirelessBookMeetingLogic::bindFreeCastcodeToCalendar(std::function<CastScreenInfo()> currentCast) {
  const int64_t kind = WirelessFeLogic::instance().castCodeType();
  if (kind != 1) {
    LogUtil::info(kTag, "投屏码非手动输入，不绑定免输投屏码:" + std::to_string(kind));
    co_return;
  }
  // A list that cannot be had ends the binding with its failure.
  const QeCalLocationListResult list = co_await CalendarLogic::getQeCalendarLocationList();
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
  const CastScreenInfo current = currentCast();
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
    LogUtil::info(
        kTag, "appointmentBindMeetingRoom url:: " + url + ",request=" + bounded_json::dump(json));
    HttpBody body = json;
    const HttpResponse response = co_await HttpUtils::post(url, std::move(body));
    co_return AppointmentBindMeetingRoomResponse::fromJson(response.data);
  } catch (const std::exception& e) {
    LogUtil::error(kTag, std::string("appointmentBindMeetingRoom::") + e.what());
  }
  co_return std::nullopt;
}
