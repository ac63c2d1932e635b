#include "app/meeting/service/zelk_meeting_share_service.h"

#include "app/l10n/s.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_query_records.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_book_meeting_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/api2_front_impl.h"
#include "app/services/cookie_utils.h"
#include "app/services/http.h"
#include "app/services/log_util.h"
#include "app/services/native_info.h"
#include "app/services/toast_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kTag = ZelkMeetingShareService::kTag;
constexpr char kPrefix[] = "[MeetingShare]:front日程信息卡片分享>会议>";

void info(const std::string& text) { MeetingLog::info(kTag, MeetingContext::aigc, kPrefix + text); }

}  // namespace

ZelkMeetingShareService::MeetingDocQuery& ZelkMeetingShareService::getMeetingDocInfo() {
  static MeetingDocQuery query;
  return query;
}

Json ZelkMeetingShareService::_currentUserInfo() const {
  const User user = MeetingUserDirectory::current().currentUser();
  return Json{{"uid", user.imid.value_or(0)},
              {"name", user.displayName.value_or("")},
              {"nick", user.nickName.value_or("")},
              {"platform", "mac"}};
}

Json ZelkMeetingShareService::body(const Conference& conference, const MeetingShareEvent& event,
                                   int64_t timestamp) const {
  const BookingInfo& booking = conference.bookingInfo;
  Json calendar{{"id", booking.appointmentId.value_or(0)},
                {"masterId", booking.masterId.value_or(0)},
                {"recurrenceId", booking.recurrenceId.value_or(0)},
                {"uuid", booking.uuid.value_or("")},
                {"eventId", booking.eventId.value_or("")}};
  Json meetingInfo = Json::object();
  std::string url;
  if (const auto& query = booking.queryInfo) {
    url = query->invitationUrl.value_or("");
    meetingInfo = Json{{"inviteId", query->uriSign.value_or("")}};
    calendar["subject"] = query->subject.value_or("");
    calendar["uuid"] = booking.uuid ? *booking.uuid : query->uuid.value_or("");
    calendar["id"] = booking.appointmentId ? *booking.appointmentId : query->id.value_or(0);
    calendar["eventId"] = booking.eventId ? *booking.eventId : query->eventId.value_or("");
  }
  Json targets = Json::array();
  for (const auto& to : event.shareTo)
    targets.push_back(Json{{"chatId", to.chatId}, {"chatType", to.chatType}, {"chatName", to.chatName}});
  return Json{{"type", 3},
              {"url", url},
              {"corpOnly", 1},
              {"timestamp", timestamp},
              {"meetingInfo", meetingInfo},
              {"calendarInfo", calendar},
              {"shareFrom", _currentUserInfo()},
              {"shareTo", targets}};
}

QCoro::Task<std::optional<MeetingShareResData>> ZelkMeetingShareService::p_meetingLinkShareToChat(
    MeetingShareEvent event) {
  auto conference = currentConf();
  // An ended meeting, or the placeholder after it, is no meeting to share.
  if (!conference || conference->isPlaceholderConf || conference->isDisconnected())
    co_return std::nullopt;
  if (conference->bookingInfo.appointmentId.value_or(0) == 0) {
    LogUtil::info("", "[MeetingShare]:appointmentId为空值，重新请求一次queryMeetingInfoByCid");
    if (const auto& query = getMeetingDocInfo()) {
      auto ask = query();
      co_await std::move(ask);
    } else if (auto booking = ZelkMeetingModuleCenter::shared().read<ZelkBookMeetingService>()) {
      auto ask = booking->getMeetingDocInfo();
      co_await std::move(ask);
    }
  }
  // The card is the meeting the user asked to share, whatever became current
  // while its booking was looked up.
  const Json request = body(*conference, event, engine::now());
  info("接口请求参数: " + bounded_json::dump(request));
  try {
    auto ask = NativeInfo::getServerUrl(webDomain, kPath, "");
    const std::string url = co_await std::move(ask);
    HttpRequestOptions options;
    auto askHeads = CookieUtils::getHeader(url);
    // None gives no headers.
    const auto heads = co_await std::move(askHeads);
    if (heads)
      for (const auto& [key, value] : *heads) options.setHeader(key, value);
    options.setHeader("Content-Type", "application/json");
    HttpResponse response;
    try {
      auto call = HttpUtils::post(url, bounded_json::dump(request), options);
      response = co_await std::move(call);
    } catch (const HttpClientError& e) {
      if (!e.response) throw;
      response = *e.response;  // an HTTP error status: its body may say why
    }
    const Json answer =
        response.data.is_object() ? response.data : bounded_json::parse<Json>(response.body);
    std::optional<MeetingShareResData> out;
    if (response.statusCode != 200) {
      // The failure is shown, and it gives no answer: a "data" map in an
      // error reply must not read as a delivered card. The reply's own
      // message is shown as it is, the failure text only when it has none.
      const auto msg = answer.is_object() ? model_json::optString(answer, "msg") : std::nullopt;
      ToastUtil::showToast(msg ? *msg : S().link_share_failed());
    } else if (answer.is_object() && answer.contains("code") && answer["code"] == 200) {
      ToastUtil::showToast(S().link_share_success());
      out.emplace();
      if (answer.contains("data") && answer["data"].is_object())
        out->status = model_json::optInt(answer["data"], "status");
    }
    // A refusal in the body of a 200 reply is only logged.
    info("request response " + std::to_string(response.statusCode) + " " + response.body);
    co_return out;
  } catch (const std::exception& e) {
    MeetingLog::error(kTag, MeetingContext::aigc, std::string(kPrefix) + "request failed " + e.what());
    co_return std::nullopt;
  }
}

MeetingShareEvent ZelkMeetingShareReceiver::parseEvent(const std::optional<std::string>& params) {
  // Absent parameters are the empty text, which is no JSON.
  const Json json = bounded_json::parseOrThrow<Json>(params.value_or(""));
  const Json& map = model_json::asMap(json, "share_meeting_config_info_to_chat");
  MeetingShareEvent event;
  const Json* targets = model_json::setValue(map, "shareTo");
  if (!targets) return event;
  for (const Json& item : model_json::asList(*targets, "shareTo")) {
    const Json& to = model_json::asMap(item, "shareTo");
    auto field = [&](const char* key) -> const Json& {
      static const Json absent;
      auto it = to.find(key);
      return it == to.end() ? absent : *it;
    };
    event.shareTo.push_back(ShareTo{model_json::asInt(field("chatId"), "chatId"),
                                    model_json::asInt(field("chatType"), "chatType"),
                                    model_json::asString(field("chatName"), "chatName")});
  }
  return event;
}

void ZelkMeetingShareReceiver::onReceiveMsg(const NA2FrontMessage& message) {
  if (message.event != "share_meeting_config_info_to_chat") return;
  MeetingShareEvent event = parseEvent(message.params);
  LogUtil::info("", std::string(kPrefix) + "发起接口请求");
  engine::detach(startMeetingShare(std::move(event)));
}

QCoro::Task<void> ZelkMeetingShareReceiver::startMeetingShare(MeetingShareEvent event) {
  auto service = std::make_shared<ZelkMeetingShareService>();
  auto share = service->p_meetingLinkShareToChat(std::move(event));
  const auto answer = co_await std::move(share);
  if (!answer) {
    LogUtil::info("", std::string(kPrefix) + "分享失败");
  } else {
    LogUtil::info("", std::string(kPrefix) + "分享成功: " +
                          (answer->status ? std::to_string(*answer->status) : std::string("null")));
  }
}

void installMeetingShareReceiver(Api2FrontImpl& front) {
  front.meetingShareReceiver = std::make_unique<ZelkMeetingShareReceiver>();
}
