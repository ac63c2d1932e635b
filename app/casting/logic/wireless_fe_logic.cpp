/*
 * Answers the host's requests for searches, cast codes, meeting rooms and invitations, and turns
 * box states and invitation answers into status events. Each request is a coroutine that awaits a
 * call and maps the reply to the host's own codes; an exception from that call is logged and
 * becomes a failing answer. Events go out through WirelessNativeInfo: from the states of added
 * boxes, from the reply to an invitation and later from onInviteAckNotify.
 */
#include "app/casting/logic/wireless_fe_logic.h"

#include "app/casting/logic/wireless_book_meeting_logic.h"
#include "app/casting/logic/wireless_event.h"
#include "app/casting/logic/calendar_logic.h"
#include "app/services/convert_utils.h"
#include "app/services/log_util.h"
#include "app/services/user_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "QZWirelessFeLogic";
// Booked rooms listed after the rooms with a free cast code.
constexpr size_t kMaxBookedRooms = 6;

// A missing type becomes -1 and gives "unknown", like a number that is not listed.
std::string platOf(std::optional<int64_t> deviceTypeId) {
  switch (deviceTypeId.value_or(-1)) {
    case 1: return "pstn";
    case 2: return "cisco";
    case 3:
    case 13: return "mrlon";
    case 7: return "mrlat";
    default: return "unknown";
  }
}

int64_t ackStatusOf(const std::optional<std::string>& action) {
  const std::string a = action.value_or("");
  if (a == "join") return 4;
  if (a == "reject") return 3;
  if (a == "no_reply") return 7;
  if (a == "leave") return 5;
  return 0;
}

}  // namespace

WirelessFeLogic& WirelessFeLogic::instance() { return *shared(); }

std::shared_ptr<WirelessFeLogic> WirelessFeLogic::shared() {
  // The constructor is private, so std::make_shared could not call it. The heap-held pointer is
  // not deleted, so the references given out by instance() stay valid even during exit.
  static auto* logic = new std::shared_ptr<WirelessFeLogic>(new WirelessFeLogic(0, 1));
  return *logic;
}

// A missing state or status is read as -1 and gives 7, like a status that is not listed. 200 has
// no case either and would give 7, so getChildCurrState settles it first.
int64_t WirelessFeLogic::deviceStatusOf(const std::optional<ScreenStateEntity>& state) {
  switch (state && state->status ? *state->status : -1) {
    case 4107:
    case 4108:
    case 4114:
      return 1;
    case 4109:
      return 2;
    case 4112:
      return 4;
    case 4111:
    case 4704:
      return 5;
    case 4113:
      return 6;
    case 200001:
      return 0;
    default:
      return 7;
  }
}

void WirelessFeLogic::getChildCurrState(const std::optional<ScreenStateEntity>& state) {
  const std::string code = state && state->tpCode ? *state->tpCode : "";
  const int64_t status = state && state->status ? *state->status : -1;
  // Only these two are silent. Without a state the host still gets an event, with an empty code
  // and status 7.
  if (status == 199999 || status == 4009) return;
  WirelessNativeInfo::deviceStatusChange(code, status == 200 ? 0 : deviceStatusOf(state));
}

QCoro::Task<SearchResponse> WirelessFeLogic::search(SearchRequest request) {
  // Starts as success (1) without a list. An empty key returns just that: no infos at all, where a
  // search that found nothing has an empty list.
  SearchResponse response{1, std::nullopt, request.key, request.tid};
  const std::string key = request.key.value_or("");
  if (key.empty()) co_return response;
  std::optional<SearchResultEntity> result;
  try {
    auto lookup = WirelessLogic::search(key);
    result = co_await lookup;
  } catch (...) {
    LogUtil::error(kTag, "search::" + key + "::" + engine::describeError(std::current_exception()));
  }
  // Status 1 without records still answers 1 with an empty list. An exception leaves the result
  // unset and so ends in the other branch.
  if (result && result->status == 1) {
    const auto records = result->result.value_or(std::vector<SearchResultItemData>{});
    LogUtil::info(kTag, "search::found " + std::to_string(records.size()));
    response.infos.emplace();
    for (const auto& record : records)
      response.infos->push_back(cast_receiver::DeviceInfo::fromSearchResultItemData(record));
  } else {
    response.infos.emplace();
    response.code = 0;
  }
  co_return response;
}

QCoro::Task<QueryDeviceCastCodeResponseParam> WirelessFeLogic::getDeviceProjectionCode(
    QueryDeviceCastCodeRequestParam request) {
  // One answer for a missing or empty device list and for an exception. A reply with a code other
  // than 200 keeps its own code and message: 403 stays 403.
  QueryDeviceCastCodeResponseParam failed{500, "", request.deviceList};
  if (!request.deviceList || request.deviceList->empty()) {
    LogUtil::error(kTag, "getDeviceProjectionCode:: deviceList is null");
    co_return failed;
  }
  try {
    auto asked = WirelessBookMeetingLogic::instance().getDeviceProjectionCode(
        QueryDeviceCastCodeRequest::fromQueryDeviceCastCodeRequestParam(request));
    const QueryDeviceCastCodeResponse reply = co_await std::move(asked);
    if (reply.code == 200) co_return QueryDeviceCastCodeResponseParam::fromQueryDeviceCastCodeResponse(reply);
    co_return QueryDeviceCastCodeResponseParam{reply.code, reply.msg, request.deviceList};
  } catch (...) {
    LogUtil::error(kTag,
                   "getDeviceProjectionCode::" + engine::describeError(std::current_exception()));
  }
  co_return failed;
}

QCoro::Task<GetMeetingRoomListResponse> WirelessFeLogic::getMeetingRoomList() {
  try {
    auto listed = CalendarLogic::getQeCalendarLocationList();
    QeCalLocationListResult result = co_await std::move(listed);
    const std::vector<std::string> rooms = result.data.fetchSortMeetingRoom().value_or(std::vector<std::string>{});
    std::string names;
    for (const auto& room : rooms) names += (names.empty() ? "" : ",") + room;
    LogUtil::info(kTag, "getMeetingRoomList::rooms=[" + names + "]");
    QueryFreeCastcodeRequest request;
    request.locations = result.data.locations;
    auto queried = WirelessBookMeetingLogic::instance().queryFreeCastcode(std::move(request));
    const std::optional<QueryFreeCastcodeResponse> free = co_await std::move(queried);
    std::vector<GetMeetingListItem> items;
    // No reply is not a failure here: the list then holds booked rooms only.
    if (free) {
      for (const FreeMeetingInfo& info : free->meetingInfo) {
        if (info.projectorCode.value_or("").empty()) continue;
        items.push_back({info.location.value_or(""), info.projectorCode, true});
      }
    }
    // The limit counts these entries alone, in the order of the rooms: 3 free rooms and 8 booked
    // ones give 3 + 6 = 9 items.
    for (size_t i = 0; i < rooms.size() && i < kMaxBookedRooms; ++i) items.push_back({rooms[i], "", false});
    co_return WirelessNativeInfo::getMeetingRoomList(std::move(items));
  } catch (...) {
    LogUtil::error(kTag, "getMeetingRoomList::" + engine::describeError(std::current_exception()));
  }
  co_return GetMeetingRoomListResponse{};
}

int64_t WirelessFeLogic::_queryDeviceStatusFromInviteResponse(const std::string& deviceId,
                                                              const InviteResponseEntity& reply) {
  // An id that is not a number counts as 0, and 0 is answered without a look into the reply.
  const int64_t id = tryParseInt(deviceId).value_or(0);
  if (id == 0) return 0;
  return reply.deviceStatus(id);
}

QCoro::Task<InviteResponse> WirelessFeLogic::invite(InviteRequest request) {
  try {
    InviteMember member;
    member.imid = tryParseInt(request.deviceImid.value_or("")).value_or(0);
    member.plat = platOf(request.deviceTypeId);
    member.phoneType = "0";
    member.phone = request.phone.value_or("");
    InviteRequestEntity entity{request.cid,    request.inviteId,    request.pin,      "miracast",
                               request.roomId, request.displayName, request.location, {std::move(member)}};
    auto sent = WirelessBookMeetingLogic::instance().sendInviteRequest(std::move(entity));
    const InviteResponseEntity reply = co_await std::move(sent);
    // The outcome goes out in two scales: the event carries 0 or -1, the answer 1 or 0. A reply
    // with code 403 gives an event with -1 and an answer with 0.
    const bool success = reply.code == 200;
    ConfDeviceStatusChange change;
    change.code = success ? 0 : -1;
    change.cid = request.cid;
    change.invite_id = request.inviteId;
    change.self_invite = 1;
    change.members.push_back(
        {request.deviceImid, _queryDeviceStatusFromInviteResponse(request.deviceImid.value_or(""), reply)});
    // The event is handed over before the answer returns. An exception while asking skips it, and
    // the host gets only the answer with -1.
    WirelessNativeInfo::confDeviceStatusChange(change);
    InviteResponse answer;
    answer.code = success ? 1 : 0;
    co_return answer;
  } catch (...) {
    LogUtil::error(kTag, "invite::" + engine::describeError(std::current_exception()));
  }
  InviteResponse failed;
  failed.code = -1;
  co_return failed;
}

QCoro::Task<CancelInviteResponse> WirelessFeLogic::cancelInvite(CancelInviteRequest request) {
  CancelInviteResponse answer;
  answer.cid = request.cid;
  // An imid that is missing or not a number becomes 0, in the call and in the answer. A missing
  // cid is sent as 0 but goes back to the host still missing.
  answer.imid = tryParseInt(request.imid.value_or("")).value_or(0);
  answer.inviteId = request.inviteId;
  try {
    auto cancelled =
        WirelessBookMeetingLogic::instance().cancelInvite(request.cid.value_or(0), answer.imid, request.inviteId);
    const std::optional<BaseResponse> reply = co_await std::move(cancelled);
    answer.code = reply && reply->code == 200 ? 1 : 0;
  } catch (...) {
    LogUtil::error(kTag, "cancelInvite::" + engine::describeError(std::current_exception()));
    answer.code = 0;
  }
  co_return answer;
}

void WirelessFeLogic::onInviteAckNotify(const MultimediaInviteAckNotify& notify) {
  LogUtil::info(kTag, "onInviteAckNotify");
  const int64_t self = UserManager::instance().currentUid();
  ConfDeviceStatusChange change;
  change.code = 1;
  change.cid = notify.cid;
  change.invite_id = notify.inviteId;
  // Without the test for 0, a current uid of 0 would match an inviter of 0 and mark the invitation
  // as the user's own.
  change.self_invite = self != 0 && notify.inviter == self ? 1 : 0;
  change.members.push_back({notify.uid ? std::to_string(*notify.uid) : "", ackStatusOf(notify.action)});
  WirelessNativeInfo::confDeviceStatusChange(change);
}
