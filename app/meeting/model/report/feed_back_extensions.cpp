/*
 * Keeps the feedback trace state that lives on a Conference and builds the JSON bodies for
 * feedback, network quality and screen-share timing. refreshCurrentTraceID makes a trace id and a
 * snapshot of system data, confFeedbackBodyWithQuestionnaireInfo reuses that snapshot, and
 * unvalidCurrentTraceID empties both so that the next refresh starts anew. Related trace ids sit
 * in a separate list, where they are added first and marked valid later. startPerformReport arms a
 * timer that ends in a timeout report unless it is cancelled. The coroutines hold the conference
 * by shared pointer, so it outlives their waits, though its fields may change meanwhile.
 */
#include "app/meeting/model/report/feed_back_extensions.h"

#include <algorithm>

#include "app/meeting/model/config/questionnaire_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/services/convert_utils.h"
#include "app/services/device_info.h"
#include "app/services/local_report.h"
#include "app/services/log_util.h"
#include "app/services/settings_util.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "FeedBackExtensions";

// The list [10, 12] becomes "10,12"; an empty list, or a value that is no array, becomes empty
// text.
std::string joined(const Json& list) {
  std::string out;
  if (!list.is_array()) return out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i) out += ",";
    out += model_json::textForm(list[i]);
  }
  return out;
}

// Each entry is dereferenced, so the list must not hold null members.
std::string uidList(const std::vector<MemberPtr>& members) {
  std::string out;
  for (size_t i = 0; i < members.size(); ++i) {
    if (i) out += ",";
    out += std::to_string(members[i]->uid);
  }
  return out;
}

// A missing key gives an empty array, which joined turns into empty text and lastRate into 0.
Json mediaList(const Conference& conference, const char* key) {
  return conference.traceReport.mediaNetwork.value(key, Json::array());
}

// The last sample of a loss-rate list as a number; "0" when it is none.
double lastRate(const Json& list) {
  if (!list.is_array() || list.empty() || list.back().is_null()) return 0;
  const Json& last = list.back();
  if (last.is_number()) return last.get<double>();
  // A sample that is no JSON number is parsed from its text form. A parse failure is raised again
  // as MeetingFormatError with the offending text, and it leaves confNetTrace as well, since
  // nothing there catches it.
  try {
    return parseDouble(model_json::textForm(last));
  } catch (const FormatError&) {
    throw MeetingFormatError("loss rate '" + model_json::textForm(last) + "' is not a number");
  }
}

QCoro::Task<std::string> sdkVersion() {
  co_return (co_await ZelkTeklSdkWrapper::instance().getVersion()).value_or("");
}

// Linear search that gives a pointer into the vector, or null. Adding an entry can move the
// storage, so the pointer must be used before the vector grows.
auto* findTrace(std::vector<std::pair<std::string, TraceIDDictValue>>& dict,
                const std::string& id) {
  auto it = std::find_if(dict.begin(), dict.end(), [&](const auto& e) { return e.first == id; });
  return it == dict.end() ? nullptr : &it->second;
}

}  // namespace

// Joins user id, cid and current time with underscores: user 42 in cid 7 at time 5000 gives
// "42_7_5000". For a live the middle part is "0".
std::string FeedBackExtensions::generateTraceId(const Conference& conference) {
  const std::string cid = conference.liveId ? "0" : std::to_string(conference.cid);
  return std::to_string(MeetingUserDirectory::current().currentUid()) + "_" + cid + "_" +
         std::to_string(engine::now());
}

QCoro::Task<void> FeedBackExtensions::refreshCurrentTraceID(
    std::shared_ptr<Conference> conference) {
  // An id in use is kept; unset and empty both count as none, and empty is what
  // unvalidCurrentTraceID leaves.
  if (conference->traceId && !conference->traceId->empty()) co_return;
  // Set before the wait below, so a second call made during that wait returns at once and does not
  // replace the id.
  conference->traceId = generateTraceId(*conference);
  conference->feedbackSystemInfo = co_await _confFeedbackSystemInfo(conference);
  LogUtil::info(kTag, "桌面端[feedback]新建 currentTraceID = " + *conference->traceId +
                          ", currentConfInfo = " + plainTextForm(*conference->feedbackSystemInfo));
}

void FeedBackExtensions::unvalidCurrentTraceID(Conference& conference) {
  conference.traceId = "";
  conference.feedbackSystemInfo = Json::object();
  MeetingLog::info(kTag, MeetingContext::feedback, "[feedback]unvalidCurrentTraceID");
}

void FeedBackExtensions::addTraceID(Conference& conference,
                                    const std::optional<std::string>& traceId,
                                    const std::vector<int64_t>& relatedUids) {
  if (!traceId) {
    LogUtil::error(kTag, "addTraceID traceID == null");
    return;
  }
  // Adding a known id again changes nothing: its first list of uids and its valid mark stay. New
  // entries start out not valid.
  if (findTrace(conference.traceIdDict, *traceId)) return;
  conference.traceIdDict.emplace_back(*traceId, TraceIDDictValue{relatedUids, false});
}

// True only for the call that turns the mark on. An unknown id gives false, and so does a second
// call for the same id.
bool FeedBackExtensions::addValidTraceID(Conference& conference, const std::string& traceId) {
  TraceIDDictValue* value = findTrace(conference.traceIdDict, traceId);
  if (!value) return false;
  const bool was = value->valid;
  value->valid = true;
  return !was;
}

// The ids come in the order in which they were added.
std::vector<std::string> FeedBackExtensions::validTraceIDArray(const Conference& conference) {
  std::vector<std::string> out;
  for (const auto& [id, value] : conference.traceIdDict)
    if (value.valid) out.push_back(id);
  return out;
}

// An empty answer can mean an unknown id or an id stored without uids; the caller can't tell them
// apart.
std::vector<int64_t> FeedBackExtensions::relatedUidsWithTraceID(const Conference& conference,
                                                                const std::string& traceId) {
  for (const auto& [id, value] : conference.traceIdDict)
    if (id == traceId) return value.relatedUids;
  return {};
}

QCoro::Task<Json> FeedBackExtensions::confFeedbackBodyWithQuestionnaireInfo(
    std::shared_ptr<Conference> conference, Json extra) {
  // An empty object counts as no snapshot, which covers the state after unvalidCurrentTraceID. A
  // snapshot made here is stored and serves later calls too.
  if (!conference->feedbackSystemInfo || conference->feedbackSystemInfo->empty())
    conference->feedbackSystemInfo = co_await _confFeedbackSystemInfo(conference);
  // Works on a copy, so the extra fields of one questionnaire do not stay in the stored snapshot.
  Json body = *conference->feedbackSystemInfo;
  for (auto& [key, value] : extra.items()) body[key] = value;
  // Set after the merge, so an extra field named "front" cannot replace it.
  body["front"] = "1";
  co_return body;
}

QCoro::Task<Json> FeedBackExtensions::_confFeedbackSystemInfo(
    std::shared_ptr<Conference> conference) {
  Json host = co_await DeviceInfo::systemInfos();
  auto network = host.find("network_info");
  if (network != host.end() && network->is_object()) {
    // The device data knows nothing of the meeting, so the meeting's own samples are written into
    // its network part as comma-separated text. This has to happen before host is copied into
    // info.
    for (const char* key : {"delay", "recv_lost_rate", "send_lost_rate"})
      (*network)[key] = joined(mediaList(*conference, key));
  }
  Json info = host;
  info["meetingSource"] = getMeetingSource(*conference);
  info["conf_info"] = _confInfo(*conference);
  info["user_info"] = _userInfo(*conference);
  Json client = co_await _clientInfo();
  info["cli_info"] = std::move(client);
  co_return info;
}

QCoro::Task<Json> FeedBackExtensions::_clientInfo() {
  // The engine's answer as it came: no version stays null here.
  const std::optional<std::string> version = co_await ZelkTeklSdkWrapper::instance().getVersion();
  co_return Json{{"tekl_sdk", version ? Json(*version) : Json()}};
}

// Prefers the meeting member and falls back to the signed-in user for email and account, field by
// field; without a member the uid is 0. "role" is added in a live only: 2 for a participant, 1 for
// other roles.
Json FeedBackExtensions::_userInfo(const Conference& conference) {
  const MemberPtr& me = conference.currentMember();
  const User user = MeetingUserDirectory::current().currentUser();
  Json info = {{"uid", me ? me->uid : 0}};
  info["email"] = me && me->email ? *me->email : user.staffEmail.value_or("");
  info["account"] = me && me->account ? *me->account : user.account.value_or("");
  if (conference.liveId) info["role"] = conference.liveRole == LiveRole::participant ? 2 : 1;
  return info;
}

Json FeedBackExtensions::_confInfo(const Conference& conference) {
  const MemberPtr& me = conference.currentMember();
  // Stays 0 for a call type that has no case below.
  int64_t conferenceType = 0;
  switch (conference.callType) {
    case ConferenceCallType::double_:
      conferenceType = 1;
      break;
    case ConferenceCallType::multi:
      conferenceType = 2;
      break;
    case ConferenceCallType::double2multi:
      conferenceType = 3;
      break;
  }
  const auto all = conference.allMembersList();
  // "audioMute" and "videoMute" are true for any device state but open, and null when there is no
  // current member, so that unknown is not read as unmuted.
  Json info = {{"cid", conference.cid},
               {"mediaType", conference.mediaType == MediaType::audio   ? 1
                             : conference.mediaType == MediaType::video ? 2
                                                                        : 0},
               {"conferenceType", conferenceType},
               {"currentMemberJoinType", 0},
               {"adminMember", conference.hostMember ? conference.hostMember->uid : 0},
               {"memberIdList", uidList(all)},
               {"member_size", all.size()},
               {"inCallMemberIdList", uidList(conference.joinedMembers)},
               {"startTime", conference.startTime},
               {"duration", engine::now() - conference.startTime},
               {"isQuickMeeting", false},
               {"encrypt", conference.encrypt},
               {"audioMute", me ? Json(me->micState != DeviceState::open) : Json()},
               {"videoMute", me ? Json(me->camState != DeviceState::open) : Json()}};
  const auto& share = conference.shareData;
  // Other share types add neither "share_status" nor "share_data". "sharedId" depends on the
  // sharing member alone.
  if (share.shareType == ZelkMeetingShareType::screen) {
    info["share_status"] = "screen_share";
    info["share_data"] = "";
  } else if (share.shareType == ZelkMeetingShareType::lumShare) {
    info["share_status"] = "lum_share";
    info["share_data"] = share.lumShareData ? share.lumShareData->whiteBase64 : "";
  }
  if (share.shareMember) info["sharedId"] = share.shareMember->uid;
  return info;
}

int64_t FeedBackExtensions::getMeetingSource(const Conference& conference) {
  // With no source set, the meeting is reported like an instant one.
  if (!conference.meetingSource) return 1;
  switch (*conference.meetingSource) {
    case MeetingSource::order:
      return 0;
    case MeetingSource::instant:
      return 1;
    case MeetingSource::interview:
      return 2;
    case MeetingSource::live:
      return 3;
    case MeetingSource::unknown:
      return -1;
  }
  // Reached only by a value outside the listed ones. With no default label, compilers that check
  // enum switches can point out a source added later.
  return 1;
}

QCoro::Task<void> FeedBackExtensions::screenShareTimeCostReport(
    std::shared_ptr<Conference> conference, LogShareScreenReasonType reason) {
  // A reference into the conference; it stays good across the wait because the coroutine holds the
  // shared pointer.
  auto& cost = conference->screenShareCostData;
  // These checks apply to the two cancel reasons only. A viewer's cancel counts only during a
  // screen share, and either cancel is dropped once the first frame has been shown and no timer is
  // pending. A timeout passes straight through.
  if (reason == LogShareScreenReasonType::ViewerCancel ||
      reason == LogShareScreenReasonType::HostCancel) {
    if (reason == LogShareScreenReasonType::ViewerCancel &&
        conference->shareData.shareType != ZelkMeetingShareType::screen)
      co_return;
    if (cost.performTimer == 0 && cost.firstFrameShown) co_return;
  }
  const std::string version = co_await sdkVersion();
  // Read once the version is in: the share may have ended meanwhile.
  const MemberPtr sharer = conference->shareData.shareMember;
  // Built before the start stamp is cleared at the end, since "duration" is taken from it: a start
  // at 1000 and a current time of 4500 give 3500. Without a sharer the fields fall back to uid 0,
  // empty platform and render type 1.
  Json info = {
      {"cid", conference->cid},
      {"sdk_version", version},
      {"media_type", conference->mediaType == MediaType::video ? 2 : 0},
      {"stream_type", 1},
      {"render_type",
       sharer && sharer->localForceMasterType == ZelkMeetingForceMasterType::shareScreen ? 0 : 1},
      {"reason", enumPosition(reason)},
      {"is_first_load", 1},
      {"sharer_imid", sharer ? sharer->uid : 0},
      {"sharer_plat", sharer ? sharer->plat.value_or("") : ""},
      {"duration", engine::now() - cost.screenShareStartTimeStamp},
      {"front", "1"},
      {"meeting_source", getMeetingSource(*conference)}};
  engine::detach(SettingsUtil::logUpload(QELogType::commonEvent, std::move(info),
                                         "voip_stream_trace", std::string("屏幕共享耗时")));
  cost.screenShareStartTimeStamp = 0;
}

void FeedBackExtensions::startPerformReport(const std::shared_ptr<Conference>& conference) {
  // Dropping the earlier timer first keeps at most one pending per conference, and does so even
  // when the first frame is already there and no new one is armed.
  cancelPerformReport(*conference);
  if (conference->screenShareCostData.firstFrameShown) return;
  // The timer holds a weak pointer, so a pending report does not keep an ended conference alive.
  std::weak_ptr<Conference> weak = conference;
  conference->screenShareCostData.performTimer =
      engine::Scheduler::current().singleShot(10000, [weak] {
        if (auto c = weak.lock()) {
          // The timer has fired, so its handle is cleared before the report; cancelPerformReport
          // then has nothing stale to cancel.
          c->screenShareCostData.performTimer = 0;
          p_timeoutReport(c);
        }
      });
}

// A handle of 0 means no timer, so calling this repeatedly, or with none armed, has no effect.
void FeedBackExtensions::cancelPerformReport(Conference& conference) {
  auto& timer = conference.screenShareCostData.performTimer;
  if (timer != 0) engine::Scheduler::current().cancel(timer);
  timer = 0;
}

void FeedBackExtensions::p_timeoutReport(const std::shared_ptr<Conference>& conference) {
  // The report runs detached because a timer callback cannot wait for it.
  engine::detach(screenShareTimeCostReport(conference, LogShareScreenReasonType::Timeout));
}

// Takes the conference and the JSON text by value, so both outlive the wait for the version. The
// text is passed on unparsed as a string in "json_info".
QCoro::Task<void> FeedBackExtensions::teklSDKVideoStateReport(
    std::shared_ptr<Conference> conference, std::string json, int64_t traceType) {
  if (conference->cid == 0) co_return;
  const std::string version = co_await sdkVersion();
  Json info = Json::object();
  // The key is left out when there is no opposite id.
  if (conference->oppositeId != 0) info["chat_id"] = conference->oppositeId;
  info["cid"] = conference->cid;
  info["sdk_version"] = version;
  info["trace_type"] = traceType;
  info["json_info"] = json;
  info["front"] = "1";
  info["meeting_source"] = getMeetingSource(*conference);
  engine::detach(SettingsUtil::logUpload(QELogType::commonEvent, std::move(info), "tekl_sdk_trace",
                                         std::string("tekl_sdk_trace")));
}

QCoro::Task<Json> FeedBackExtensions::confNetTrace(std::shared_ptr<Conference> conference) {
  const std::string version = co_await sdkVersion();
  const std::string localIp = co_await DeviceInfo::getLocalIP();
  LogUtil::waring(kTag, "### localIp: " + localIp);
  // Read after both waits, so the samples belong to the moment the record is built.
  const Json delay = mediaList(*conference, "delay");
  const auto status = conference->networkStatus();
  // The newest sample of each list is used. The loss rates are turned into numbers, while the last
  // delay is passed on as it is, with 0 for an empty list or a null sample. "media_type" is 0 for
  // audio and 2 otherwise, unlike the 1 and 2 of _confInfo.
  co_return Json{
      {"cid", conference->cid},
      {"sdk_version", version},
      {"media_type", conference->mediaType == MediaType::audio ? 0 : 2},
      {"elapsed_time", conference->getCallDuration()},
      {"net_grade", status ? wireInt(*status) : 0},
      {"send_lost_rate", lastRate(mediaList(*conference, "send_lost_rate"))},
      {"recv_lost_rate", lastRate(mediaList(*conference, "recv_lost_rate"))},
      {"delay",
       delay.is_array() && !delay.empty() && !delay.back().is_null() ? delay.back() : Json(0)},
      {"local_ip", localIp},
      {"front", "1"},
      {"meeting_source", getMeetingSource(*conference)}};
}

bool FeedBackExtensions::canEvaluate(const Conference& conference) {
  if (conference.cid != 0) QuestionnaireConfig config;
  return false;
}
