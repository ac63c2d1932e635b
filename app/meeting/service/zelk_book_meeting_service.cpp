#include "app/meeting/service/zelk_book_meeting_service.h"

#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/channels/http/book_meeting_http_channel.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/convert_utils.h"
#include "app/shell/app_runtime.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/redaction/log_redaction.h"

namespace {

constexpr const char* kBookTag = ZelkBookMeetingService::kTag;
constexpr MeetingContext kJoin = MeetingContext::join;

void toast(const std::string& text) { ZelkMeetingToastManager::show(text); }

std::string mediaText(const Conference& c) {
  return wireValue(c.mediaType.value_or(MediaType::video));
}

// A reply value as the log line writes it: "null" when the reply has none.
std::string shown(const std::optional<int64_t>& v) { return v ? std::to_string(*v) : "null"; }
std::string shown(const std::optional<std::string>& v) { return v.value_or("null"); }

// A listener as the log names it: the object's address, 0 once it is gone.
std::string addressText(const ZelkBookMeetingServiceDelegate* listener) {
  return std::to_string(reinterpret_cast<uintptr_t>(listener));
}

std::string listText(const std::vector<std::weak_ptr<ZelkBookMeetingServiceDelegate>>& list) {
  std::string out = "[";
  for (size_t i = 0; i < list.size(); ++i)
    out += (i ? ", " : "") + addressText(list[i].lock().get());
  return out + "]";
}

// The joined meeting of a successful reply; a reply without one fails the
// join as reading its fields does.
const BookMeetingJoinInfo& joinedMeeting(const BookMeetingJoinResponse& reply) {
  if (!reply.data) throw MeetingTypeError("\"data\": missing in the join reply");
  return *reply.data;
}

}  // namespace

// ---- listeners ------------------------------------------------------------------

void ZelkBookMeetingService::registerListener(
    const std::shared_ptr<ZelkBookMeetingServiceDelegate>& listener) {
  MeetingLog::info(kBookTag, kJoin,
                   "ZelkBookMeetingService registerListener:" + addressText(listener.get()) +
                       ", list:" + listText(listeners_));
  listeners_.push_back(listener);
  std::erase_if(listeners_, [](const auto& w) { return w.expired(); });
}

void ZelkBookMeetingService::unregisterListener(const ZelkBookMeetingServiceDelegate* listener) {
  std::erase_if(listeners_, [listener](const auto& w) {
    auto l = w.lock();
    return !l || l.get() == listener;
  });
  MeetingLog::info(kBookTag, kJoin,
                   "ZelkBookMeetingService unregisterListener:" + addressText(listener) +
                       ", list:" + listText(listeners_));
}

void ZelkBookMeetingService::notifyBookingInfoDidChanged() {
  const auto walk = listeners_;
  for (const auto& w : walk)
    if (auto l = w.lock()) l->onBookingInfoDidChanged();
}

void ZelkBookMeetingService::endLoading(Conference& conference) {
  const auto walk = listeners_;
  for (const auto& w : walk)
    if (auto l = w.lock()) l->_broadCastConfRequestStatus(conference, false);
}

// ---- error texts ------------------------------------------------------------------

std::string ZelkBookMeetingService::_getQueryFailTips(std::optional<int64_t> code,
                                                      const std::optional<std::string>& message) {
  const S s;
  switch (code.value_or(0)) {
    case 1000:
      return s.video_meeting_failed();
    case 1002:
      return s.video_meeting_param_wrong();
    case 1005:
      return s.video_meeting_ended();
    case 1007:
      return s.video_meeting_full();
    case 1008:
      return s.video_meeting_cannot_join();
    case 1010:
      return s.video_meeting_not_exist();
    case 1011:
      return s.voip_meeting_not_exist();
    case 1012:
      return s.video_meeting_url_invalid();
    case 1014:
      return s.video_meeting_locked();
    case 1015:
      return s.video_meeting_url_permission();
    case 1016:
      return s.video_meeting_call_not_exit();
    default:
      return message.value_or("");
  }
}

bool ZelkBookMeetingService::_validMeetingQueryInfo(
    const std::optional<MeetingQueryResponse>& response) {
  const S s;
  std::string text;
  if (!response) {
    MeetingLog::error(kBookTag, kJoin, "bookMeetingQueryInfo 会议查询信息失败");
    text = s.query_bm_failed();
  } else if (response->code != 0) {
    // Only a code of 0 is success: a reply without one is refused too.
    MeetingLog::error(kBookTag, kJoin,
                      "bookMeetingQueryInfo 会议查询信息失败 code = " + shown(response->code) +
                          " msg = " + shown(response->msg));
    text = _getQueryFailTips(response->code, response->msg);
    if (text.empty()) return false;
  } else if (!response->data) {
    text = s.query_bm_failed();
  } else if (response->data->status == 0) {
    text = s.video_meeting_url_invalid();
  } else if (response->data->flag == 1) {
    text = s.video_meeting_ended();
  } else if (response->data->isConfLocked()) {
    text = s.video_meeting_locked();
  } else if (response->data->isConfFull()) {
    text = s.video_meeting_full();
  } else {
    return true;
  }
  toast(text);
  return false;
}

// ---- joins ----------------------------------------------------------------------------

QCoro::Task<void> ZelkBookMeetingService::joinMeetingWithQueryUsrConf(
    std::shared_ptr<Conference> conference) {
  auto query = conferenceService().queryUserConf();
  const auto answer = co_await std::move(query);
  if (!answer || !answer->isQuerySuccess) {
    MeetingLog::error(kBookTag, kJoin, "joinMeeting queryUserConf失败");
    toast(S().conf_network_error());
    endLoading(*conference);
    co_return;
  }
  const ServerConference* other = answer->getOtherClientConfOngoing();
  if (other &&
      (other->scene == MultimediaScene::live || other->scene == MultimediaScene::prepareLive)) {
    MeetingLog::error(kBookTag, kJoin, "joinMeeting 正在直播中");
    toast(S().cant_create_in_live_tip());
    endLoading(*conference);
    co_return;
  }
  if (!other) {
    auto join = joinMeeting(conference, false);
    co_await std::move(join);
    co_return;
  }
  const ServerConference remote = *other;
  const std::string otherPlat =
      remote.selfMember ? remote.selfMember->plat.value_or("") : std::string();
  MeetingLog::info(
      kBookTag, kJoin,
      "joinMeeting exists conflict conference: cur=" + std::to_string(conference->cid) +
          ", onGoing=" + std::to_string(remote.cid) + ", onGoingPlat=" + otherPlat);
  // The user can be asked only on a page the engine shows: its root
  // navigator is mounted.
  const bool context = AppRuntime::instance().hasMountedPage();
  if (otherPlat == "mac") {
    if (!context || remote.cid == conference->cid) {
      MeetingLog::error(
          kBookTag, kJoin,
          !context ? "joinMeeting context = null" : "joinMeeting 远程会议已入会 直接加入");
      conference->setEntryMediaType(remote.confEntryType);
      auto join = joinMeeting(conference, false);
      co_await std::move(join);
      co_return;
    }
    const auto walk = listeners_;
    for (const auto& w : walk)
      if (auto l = w.lock()) l->notifyAcceptWithConfirm(*conference, remote);
    co_return;
  }
  try {
    auto lookup = BookMeetingHttpChannel::queryMeetingInfoByInvitationId(
        conference->bookingInfo.invitationId.value_or(""));
    const auto info = co_await std::move(lookup);
    conference->cid = info && info->data ? info->data->confIdValue().value_or(0) : 0;
    conference->setEntryMediaType(info && info->data ? info->data->entryMediaType
                                                     : ConfEntryMediaType::unknown);
  } catch (const std::exception& e) {
    MeetingLog::error(kBookTag, kJoin,
                      std::string("其他端正在参加会议 query meeting info ") + e.what());
    toast(S().conf_operation_failed());
    endLoading(*conference);
    co_return;
  }
  const bool sameMeeting = remote.cid == conference->cid;
  if (context) {
    const auto walk = listeners_;
    for (const auto& w : walk)
      if (auto l = w.lock()) l->notifyAcceptWithConfirm(*conference, remote);
    co_return;
  }
  MeetingLog::error(kBookTag, kJoin, "joinMeeting context = null");
  auto join = joinMeeting(conference, sameMeeting);
  co_await std::move(join);
}

QCoro::Task<void> ZelkBookMeetingService::joinMeetingByPin(std::shared_ptr<Conference> conference) {
  try {
    const std::string pin = conference->pin.value_or("");
    MeetingLog::info(kBookTag, kJoin, "joinMeetingByPin:" + maskedSecret(pin));
    const std::string recurrence = conference->bookingInfo.recurrenceId
                                       ? std::to_string(*conference->bookingInfo.recurrenceId)
                                       : std::string();
    auto lookup = BookMeetingHttpChannel::queryMeetingInfoByPin(pin, recurrence);
    const auto reply = co_await std::move(lookup);
    if (!_validMeetingQueryInfo(reply)) {
      MeetingLog::error(kBookTag, kJoin, "joinMeetingByPin query info invalid");
      endLoading(*conference);
      co_return;
    }
    const MeetingQueryInfo& data = *reply->data;
    conference->bookingInfo.invitationId = data.uriSign;
    conference->mediaType = data.confClass == 0 ? MediaType::audio : MediaType::video;
    conference->confName = data.subject;
    conference->setEntryMediaType(data.entryMediaType);
  } catch (const std::exception& e) {
    MeetingLog::error(kBookTag, kJoin, std::string("joinMeetingByPin:") + e.what());
    toast(S().conf_operation_failed());
    endLoading(*conference);
    co_return;
  }
  auto join = joinMeetingWithQueryUsrConf(conference);
  co_await std::move(join);
}

void ZelkBookMeetingService::fillFromJoinReply(Conference& c, const BookMeetingJoinInfo& data) {
  c.cid = StringUtil::toInt(data.confId.value_or(""));
  c.bookingInfo.uuid = data.uuid;
  c.isOrderConf = true;
  c.encrypt = data.encrypt == 1;
  c.newCreated = data.newCreated == 1;
  c.sid = data.sid.value_or("");
  c.meetingSource = MeetingSource::order;
  c.isMeeting = true;
  c.setEntryMediaType(data.entryMediaType);
}

QCoro::Task<void> ZelkBookMeetingService::joinMeeting(std::shared_ptr<Conference> conference,
                                                      bool keepAlive) {
  const std::string invitation = conference->bookingInfo.invitationId.value_or("");
  const std::string invitationShown = shown(conference->bookingInfo.invitationId);
  try {
    MeetingLog::info(kBookTag, kJoin,
                     "joinMeeting:" + invitationShown + " mediaType:" + mediaText(*conference) +
                         " keeAlive:" + (keepAlive ? "true" : "false"));
    auto request = BookMeetingHttpChannel::joinMeetingById(
        invitation, conference->mediaType.value_or(MediaType::video));
    const auto reply = co_await std::move(request);
    const auto status = conference->clientStatus();
    if (status == ConfClientStatus::ended || status == ConfClientStatus::joining) {
      MeetingLog::waring(kBookTag, kJoin, "joinMeeting:" + invitationShown + " ignore");
      co_return;
    }
    if (!reply) {
      MeetingLog::error(kBookTag, kJoin, "joinMeeting: http请求失败");
      toast(S().conf_network_error());
      endLoading(*conference);
      co_return;
    }
    const std::optional<int64_t> code = reply->code;
    if (code == 1008 && conference->mediaType.value_or(MediaType::video) == MediaType::video) {
      MeetingLog::waring(kBookTag, kJoin, "预览页-即将加入等候室");
      auto enter =
          conferenceService().joinWaitingRoom(conference, conference->pin.value_or(""), invitation);
      if (!co_await std::move(enter)) endLoading(*conference);
      co_return;
    }
    if (code != 0) {
      MeetingLog::waring(
          kBookTag, kJoin,
          "预览页 - 加入会议失败, code:" + shown(code) + " msg:" + shown(reply->msg));
      const std::string tip = _getQueryFailTips(code, reply->msg);
      toast(tip.empty() ? S().video_meeting_failed() : tip);
      endLoading(*conference);
      co_return;
    }
    MeetingLog::waring(kBookTag, kJoin, "预览页-即将加入会议");
    fillFromJoinReply(*conference, joinedMeeting(*reply));
    auto join = conferenceService().tryToJoinConference(conference, keepAlive);
    co_await std::move(join);
  } catch (const std::exception& e) {
    MeetingLog::error(kBookTag, kJoin, std::string("joinMeeting:error = ") + e.what());
    toast(S().conf_operation_failed());
    endLoading(*conference);
  }
}

QCoro::Task<void> ZelkBookMeetingService::joinMeetingFromWaitingRoom(
    std::shared_ptr<Conference> conference) {
  const std::string invitation = conference->bookingInfo.invitationId.value_or("");
  try {
    MeetingLog::info(
        kBookTag, kJoin,
        "joinMeetingFromWaitingRoom:" + shown(conference->bookingInfo.invitationId) +
            " mediaType:" + mediaText(*conference));
    auto request = BookMeetingHttpChannel::joinMeetingById(
        invitation, conference->mediaType.value_or(MediaType::video));
    const auto reply = co_await std::move(request);
    if (!reply) {
      MeetingLog::error(kBookTag, kJoin, "joinMeetingFromWaitingRoom: http请求失败");
      toast(S().video_meeting_failed());
      conferenceService().processQuitWaitingRoom(conference);
      co_return;
    }
    if (reply->code != 0) {
      const std::string tip = _getQueryFailTips(reply->code, reply->msg);
      toast(tip.empty() ? S().video_meeting_failed() : tip);
      conferenceService().processQuitWaitingRoom(conference);
      co_return;
    }
    fillFromJoinReply(*conference, joinedMeeting(*reply));
    auto join = conferenceService().joinConference(conference);
    co_await std::move(join);
  } catch (const std::exception& e) {
    MeetingLog::error(kBookTag, kJoin, std::string("joinMeetingFromWaitingRoom:") + e.what());
  }
}

// ---- the booking of a conference ------------------------------------------------------

QCoro::Task<std::optional<MeetingQueryResponse>> ZelkBookMeetingService::lookUp(
    std::shared_ptr<Conference> conference, std::optional<User> admin) {
  const int64_t confClass = conference->mediaType == MediaType::audio ? 0 : 1;
  auto query = BookMeetingHttpChannel::queryMeetingInfoByCid(conference->cid, confClass,
                                                             conference->entryMediaType(), admin);
  auto reply = co_await std::move(query);
  if (!reply || reply->code.value_or(-1) != 0 || !reply->data) co_return reply;
  const MeetingQueryInfo& data = *reply->data;
  BookingInfo& booking = conference->bookingInfo;
  booking.appointmentId = data.appointmentId;
  booking.tempEventId = data.eventId;
  booking.tempRecurrenceId = data.recurrenceId;
  booking.queryInfo = std::make_shared<MeetingQueryInfo>(data);
  if (!conference->isMeeting && admin) {
    if (auto manage = ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>()) {
      const std::string name = data.subject ? *data.subject : S().video_conference();
      manage->transMeeting(name);
    }
  }
  co_return reply;
}

QCoro::Task<std::optional<BookMeetingDocResponse>> ZelkBookMeetingService::getMeetingDocInfo(
    std::optional<User> admin) {
  auto conference = currentConf();
  if (!conference) co_return std::nullopt;
  try {
    BookingInfo& booking = conference->bookingInfo;
    if (booking.appointmentId.value_or(0) == 0) {
      auto look = lookUp(conference, admin);
      const auto reply = co_await std::move(look);
      if (!reply || reply->code.value_or(-1) != 0 || !reply->data) {
        MeetingLog::error(
            kBookTag, kJoin,
            "queryMeetingInfoByCid:failed code:" +
                (reply && reply->code ? std::to_string(*reply->code) : "null") + ", data:" +
                (reply && reply->data ? bounded_json::dump(reply->data->toJson()) : "null"));
        co_return std::nullopt;
      }
      conference->setEntryMediaType(reply->data->entryMediaType);
    }
    auto files = BookMeetingHttpChannel::queryMeetingFileAndSummaryInfo(
        booking.appointmentId.value_or(0), booking.tempEventId,
        booking.tempRecurrenceId.value_or(""));
    auto reply = co_await std::move(files);
    if (reply && reply->code == 200 && reply->data) {
      const BookMeetingDocInfo& data = *reply->data;
      booking.id = data.id;
      booking.masterId = data.masterId;
      booking.recurrenceId = data.recurrenceId;
      booking.eventId = data.eventId;
      // Every answer replaces the interview links: one without them leaves a
      // record whose links are all unknown.
      booking.interviewDetail = std::make_shared<InterviewInfo>(
          data.interviewDetail.is_object() ? &data.interviewDetail : nullptr);
      booking.docEdited = data.docEdited;
      if (data.lumShareData && conference->businessExtra)
        conference->businessExtra->updateLumShareData(&*data.lumShareData);
      notifyBookingInfoDidChanged();
      MeetingLog::info(kBookTag, kJoin, "conference.bookingInfo " + booking.toString());
      co_return reply;
    }
    MeetingLog::error(
        kBookTag, kJoin,
        "getMeetingDocInfo code:" + (reply && reply->code ? std::to_string(*reply->code) : "null") +
            ", data:" +
            (reply && reply->data ? bounded_json::dump(reply->data->toJson()) : "null"));
  } catch (const std::exception& e) {
    MeetingLog::error(kBookTag, kJoin, std::string("getMeetingDocInfo:") + e.what());
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<MeetingQueryInfo>> ZelkBookMeetingService::getBookMeetingDetail(
    std::shared_ptr<Conference> conference, std::optional<User> admin) {
  auto look = lookUp(conference, admin);
  const auto reply = co_await std::move(look);
  if (reply && reply->code.value_or(-1) == 0 && reply->data) co_return reply->data;
  MeetingLog::error(
      kBookTag, kJoin,
      "getBookMeetingDetail:failed code = " +
          (reply && reply->code ? std::to_string(*reply->code) : "null") +
          " data = " + (reply && reply->data ? bounded_json::dump(reply->data->toJson()) : "null"));
  co_return std::nullopt;
}

QCoro::Task<std::optional<int64_t>> ZelkBookMeetingService::bookedStartTime(
    std::shared_ptr<Conference> conference) {
  if (!conference) co_return std::nullopt;
  const auto& held = conference->bookingInfo.queryInfo;
  if (held && held->bookingStartTime.value_or(0) != 0) co_return held->bookingStartTime;
  auto ask = getBookMeetingDetail(conference);
  const auto detail = co_await std::move(ask);
  if (detail && detail->bookingStartTime.value_or(0) != 0) co_return detail->bookingStartTime;
  co_return std::nullopt;
}
