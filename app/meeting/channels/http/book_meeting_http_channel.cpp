/*
 * Sends meeting lookups and joins to the meeting service over HTTP and turns the replies into
 * records. Most queries build a small JSON body and hand it to postOnFetchServer, which adds the
 * user and client description, posts and logs. The attendee query posts by itself, and the file
 * and summary query is a GET on the work server without those base parameters. In each, a status
 * other than 200 gives an empty result. Only the attendee query catches exceptions; elsewhere they
 * reach the awaiting caller.
 */
#include "app/meeting/channels/http/book_meeting_http_channel.h"

#include <QCoreApplication>
#include <QUrl>

#include "app/l10n/s.h"
#include "app/meeting/channels/http/meeting_http_servers.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/services/http.h"
#include "app/services/log_util.h"
#include "app/services/native_info.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/redaction/log_redaction.h"

namespace {

// An id from an invitation or the service is one query value: "&", "=" or a
// blank in it must not start another parameter.
std::string queryValue(const std::string& text) {
  // The id "7&op=x" becomes "7%26op%3Dx", so the server reads it back as one value.
  return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

constexpr const char* kTag = BookMeetingHttpChannel::kTag;

std::vector<std::string> splitOnDot(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = text.find('.', start);
    // Without a further dot, dot - start is a huge count and substr stops at the end of the text.
    // "1.2." gives "1", "2" and an empty part; an empty text gives one empty part.
    parts.push_back(text.substr(start, dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

std::string textOf(const Json& value) {
  // A string is taken as it stands; dumping it would wrap it in quotes and escape any JSON it
  // holds before the redaction sees it.
  return value.is_string() ? value.get<std::string>() : bounded_json::dump(value);
}

// Bodies and replies go to the log without their secrets (the dial-in PIN).
std::string loggedText(const Json& value) { return redactedJson(textOf(value)); }

// The body after the base parameters, POSTed on the fetch server; none for a
// status other than 200.
QCoro::Task<std::optional<Json>> postOnFetchServer(std::string name, std::string path, Json body) {
  Json params = co_await BookMeetingHttpChannel::getBaseParams();
  // A body key equal to a base key replaces it, so a body naming "user" or "user_agent" would
  // override the base value.
  for (auto& [key, value] : body.items()) params[key] = value;
  LogUtil::waring(kTag, name + " params " + loggedText(params));
  const std::string url =
      co_await NativeInfo::getServerUrl(MeetingHttpServers::instance().fetch, path, "");
  const HttpResponse response = co_await HttpUtils::post(url, params);
  // Logged before the status check, so the reply of a failed request is recorded too.
  LogUtil::waring(kTag, name + " response " + loggedText(response.data));
  if (response.statusCode != 200) co_return std::nullopt;
  co_return response.data;
}

}  // namespace

QCoro::Task<Json> BookMeetingHttpChannel::getBaseParams() {
  const std::string version = QCoreApplication::applicationVersion().toStdString();
  co_return Json{{"user", getBaseUser(MeetingUserDirectory::current().currentUser())},
                 {"user_agent", getBaseUA(version)}};
}

// Describes both the current user in the base parameters and the organizer of a cid query, so a
// changed key alters both.
Json BookMeetingHttpChannel::getBaseUser(const User& user) {
  // Only the corporation has a stand-in when unknown; the rest go as the user has them.
  return Json{{"uid", model_json::intOrNull(user.imid)},
              {"corp_id", user.corpId.value_or(0)},
              {"name", model_json::stringOrNull(user.displayName)},
              {"email", model_json::stringOrNull(user.staffEmail)},
              {"phone", model_json::stringOrNull(user.staffMobile)}};
}

Json BookMeetingHttpChannel::getBaseUA(const std::string& version) {
  std::string shown = version;
  const auto parts = splitOnDot(version);
  if (parts.size() > 4) {
    LogUtil::waring(kTag, "getBaseUA version " + version);
    shown = parts[0] + "." + parts[1] + "." + parts[2] + "." + parts[3];
  }
  Json ua{{"plat", "mac"}, {"multi_ver", "9.8"}, {"version", shown}};
  LogUtil::info(kTag, "getBaseUA " + bounded_json::dump(ua));
  return ua;
}

QCoro::Task<std::optional<MeetingQueryResponse>> BookMeetingHttpChannel::queryMeetingInfoByCid(
    int64_t cid, int64_t confClass, ConfEntryMediaType entryMediaType,
    std::optional<User> organizer) {
  // The cid goes as text and the class as a number. The media type and organizer are added only
  // when known; otherwise their keys are absent, not null.
  Json body{{"conf_id", std::to_string(cid)}, {"conf_class", confClass}};
  if (entryMediaType != ConfEntryMediaType::unknown)
    body["actual_media_type"] = wireValue(entryMediaType);
  if (organizer) {
    body["organizer"] = getBaseUser(*organizer);
    // A missing and an empty displayNameSkipComment are treated alike: both fall back to
    // displayName, and to an empty name if that is missing too.
    const std::string name = organizer->displayNameSkipComment.value_or("").empty()
                                 ? organizer->displayName.value_or("")
                                 : *organizer->displayNameSkipComment;
    body["subject"] = S().xxx_initiated_meeting(name);
  }
  auto data = co_await postOnFetchServer("queryMeetingInfoByCid",
                                         "/voip/api/meeting/invitation?op=query", body);
  if (!data) co_return std::nullopt;
  co_return MeetingQueryResponse::fromJson(*data);
}

QCoro::Task<std::optional<BookMeetingJoinResponse>> BookMeetingHttpChannel::joinMeetingById(
    std::string id, MediaType mediaType) {
  // The id travels in the URL, hence the escaping there. The media type's wire text is converted
  // because this body carries it as a number; stoll throws if the text does not start with one.
  Json body{{"uuid", ""},
            {"subject", ""},
            {"media_dire", 15},
            {"media_type", std::stoll(wireValue(mediaType))}};
  auto data =
      co_await postOnFetchServer("joinMeetingById", "/voip/api/meeting/invite?id=" + queryValue(id), body);
  if (!data) co_return std::nullopt;
  co_return BookMeetingJoinResponse::fromJson(*data);
}

QCoro::Task<std::optional<MeetingQueryResponse>> BookMeetingHttpChannel::queryMeetingInfoByPin(
    std::string pin, std::string recurrenceId) {
  Json body{{"details", 0}, {"pin", pin}, {"recurrence_id", recurrenceId}};
  auto data = co_await postOnFetchServer("queryMeetingInfoByPin",
                                         "/voip/api/meeting/booking/?op=pstn_query", body);
  if (!data) co_return std::nullopt;
  auto reply = MeetingQueryResponse::fromJson(*data);
  // Logs the record as parsed, after the raw reply, so the two can be compared. The replace
  // handler writes invalid UTF-8 as a replacement character where the default would throw and lose
  // the reply.
  LogUtil::waring(kTag, "queryMeetingInfoByPin " +
                            redactedJson(reply.toJson().dump(
                                -1, ' ', false, Json::error_handler_t::replace)));
  co_return reply;
}

QCoro::Task<std::optional<MeetingQueryResponse>> BookMeetingHttpChannel::queryMeetingInfo(
    std::string uriSign) {
  Json body{{"details", 0}, {"uri_sign", uriSign}, {"invitation_url", ""}};
  auto data = co_await postOnFetchServer("queryMeetingInfo",
                                         "/voip/api/meeting/booking?op=uri_sign_query", body);
  if (!data) co_return std::nullopt;
  co_return MeetingQueryResponse::fromJson(*data);
}

QCoro::Task<std::optional<BookMeetingAttendeeResponse>>
BookMeetingHttpChannel::queryMeetingAttendeesById(std::string cid, std::string id) {
  try {
    std::string path = "/voip/api/meeting/get/attendee?cid=" + queryValue(cid);
    if (!id.empty()) path += "&id=" + queryValue(id);
    Json params = co_await getBaseParams();
    LogUtil::waring(kTag, "queryMeetingAttendeesById params " + loggedText(params));
    const std::string url =
        co_await NativeInfo::getServerUrl(MeetingHttpServers::instance().fetch, path, "");
    LogUtil::waring(kTag, "queryMeetingAttendeesById::url=" + url);
    const HttpResponse response = co_await HttpUtils::post(url, params);
    LogUtil::waring(kTag, "queryMeetingAttendeesById response " + loggedText(response.data));
    if (response.statusCode != 200) co_return std::nullopt;
    co_return BookMeetingAttendeeResponse::fromJson(response.data);
  } catch (const std::exception& e) {
    // An exception while building, posting or parsing ends here, and the caller gets the same
    // empty result as for a bad status.
    LogUtil::error(kTag, std::string("queryMeetingAttendeesById::") + e.what());
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<BookMeetingDocResponse>>
BookMeetingHttpChannel::queryMeetingFileAndSummaryInfo(int64_t appointmentId,
                                                       std::optional<std::string> eventId,
                                                       std::string recurrenceId) {
  Json query{{"appointmentId", appointmentId}, {"bzType", "1"}};
  if (!recurrenceId.empty()) query["recurrence_id"] = recurrenceId;
  // A missing event id goes as the text "null", not as a JSON null; an empty recurrence id is left
  // out altogether.
  query["event_id"] = eventId.value_or("null");
  query["time"] = engine::now() / 1000;
  LogUtil::waring(kTag, "queryMeetingFileAndSummaryInfo params " + loggedText(query));
  const std::string url = co_await NativeInfo::getServerUrl(
      MeetingHttpServers::instance().work, "/appointment/get/fileAndSummaryInfo", "");
  const HttpResponse response = co_await HttpUtils::getWithResponse(url, query);
  LogUtil::waring(kTag, "queryMeetingFileAndSummaryInfo response " + loggedText(response.data));
  if (response.statusCode != 200) co_return std::nullopt;
  co_return BookMeetingDocResponse::fromJson(response.data);
}
