/*
 * Posts a live broadcast link, with the chats chosen to receive it, to a web service and turns the
 * answer into an optional result. The request body is built from the event, the current user and
 * the client's version, turned into text once, signed with a key pair from the configuration and
 * sent. Failures inside the share call are logged and come back as an empty result instead of an
 * exception. Toasts depend on whether the user asked for the share or it ran automatically.
 */
#include "app/meeting/service/zelk_live_broadcast_share_service.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>

#include "app/l10n/s.h"
#include "app/meeting/model/config/voip_config.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/services/http.h"
#include "app/services/native_info.h"
#include "app/services/toast_util.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

constexpr const char* kTag = ZelkLiveBroadCastShareService::kTag;

void info(const std::string& text) { MeetingLog::info(kTag, MeetingContext::normal, text); }

// Strict on type: 5 is accepted, while "5" and 5.0 throw, as does a missing key. The exception
// names the key.
int64_t integerAt(const Json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_number_integer())
    throw std::invalid_argument(std::string("shared user without an integer \"") + key + "\"");
  return it->get<int64_t>();
}

// The user as the service receives it. uid travels as a string, "0" without an imid, whereas
// corp_id stays a number. Missing name and email become empty strings.
Json userObject() {
  const User user = MeetingUserDirectory::current().currentUser();
  Json out = Json::object();
  out["uid"] = std::to_string(user.imid.value_or(0));
  out["name"] = user.displayName.value_or("");
  out["email"] = user.staffEmail.value_or("");
  if (user.staffMobile && !user.staffMobile->empty()) {
    out["phone"] = *user.staffMobile;
  } else {
    // Without a mobile number this field is the number 0, not a string, so its JSON type differs
    // between users.
    out["phone"] = 0;
  }
  out["corp_id"] = user.corpId.value_or(0);
  return out;
}

}  // namespace

// Both chat ids are required and throw when absent or of another type. chatName is optional: if
// missing or not a string, the member keeps its default.
SharedUser SharedUser::fromJson(const Json& map) {
  if (!map.is_object()) throw std::invalid_argument("shared user is not a map");
  SharedUser user;
  user.chatId = integerAt(map, "chatId");
  user.chatType = integerAt(map, "chatType");
  if (auto it = map.find("chatName"); it != map.end() && it->is_string())
    user.chatName = it->get<std::string>();
  return user;
}

Json SharedUser::toJson() const {
  return Json{{"chatId", chatId}, {"chatType", chatType}, {"chatName", chatName}};
}

Json LiveBroadCastShareEvent::toJson() const {
  Json users = Json::array();
  for (const auto& u : sharedUser) users.push_back(u.toJson());
  return Json{{"liveId", liveId},
              {"liveUrl", liveUrl},
              {"subject", subject},
              {"isAutoShare", isAutoShare},
              {"sharedUser", users}};
}

LiveBroadCastShareResData LiveBroadCastShareResData::fromMap(const Json& map) {
  LiveBroadCastShareResData data;
  // A status that is missing or not an integer leaves the field empty instead of failing, and
  // toJson() then omits the key.
  if (auto it = map.find("status"); it != map.end() && it->is_number_integer())
    data.status = it->get<int64_t>();
  return data;
}

Json LiveBroadCastShareResData::toJson() const {
  Json out = Json::object();
  if (status) out["status"] = *status;
  return out;
}

QCoro::Task<std::string> ZelkLiveBroadCastShareService::LiveAK() {
  co_return co_await VoipConfig::live_lss_api_auth_code_ak();
}

QCoro::Task<std::string> ZelkLiveBroadCastShareService::LiveSK() {
  co_return co_await VoipConfig::live_lss_api_auth_code_sk();
}

Json ZelkLiveBroadCastShareService::BaseUA() {
  return Json{{"multi_ver", "9.1"},
              {"plat", "mac"},
              {"version", QCoreApplication::applicationVersion().toStdString()}};
}

// Differs from the event's own toJson(): isAutoShare is not sent, since it only steers the toasts
// here, while user, userAgent and a fixed corpOnly of 0 are added.
Json ZelkLiveBroadCastShareService::body(const LiveBroadCastShareEvent& event) {
  Json users = Json::array();
  for (const auto& u : event.sharedUser) users.push_back(u.toJson());
  Json out = Json::object();
  out["user"] = userObject();
  out["userAgent"] = BaseUA();
  out["liveId"] = event.liveId;
  out["liveUrl"] = event.liveUrl;
  out["subject"] = event.subject;
  out["corpOnly"] = 0;
  out["sharedUser"] = std::move(users);
  return out;
}

// Builds the header value from a digest over ak, sk, time and body, joined without separators.
// With ak "a", sk "s", time 1000 and body "{}", the hashed text is "as1000{}" and the result is
// "v1/a/1000/" plus 32 hex digits. The sk enters only through the digest; ak and time are also
// readable in the header.
std::string ZelkLiveBroadCastShareService::_authorization(const std::string& ak,
                                                          const std::string& sk, int64_t timeMs,
                                                          const std::string& bodyText) {
  const std::string time = std::to_string(timeMs);
  const QByteArray material = QByteArray::fromStdString(ak + sk + time + bodyText);
  const std::string digest =
      QCryptographicHash::hash(material, QCryptographicHash::Md5).toHex().toStdString();
  return "v1/" + ak + "/" + time + "/" + digest;
}

// Takes the event by value so that the coroutine owns its copy across the awaits; a reference
// could dangle once the caller moves on.
QCoro::Task<std::optional<LiveBroadCastShareResData>>
ZelkLiveBroadCastShareService::p_liveBroadCastLinkShareToChat(LiveBroadCastShareEvent event) {
  // Keeps the service alive until the coroutine ends, even if its last outside owner lets go
  // during an await.
  auto self = shared_from_this();
  // The flag is a string: exactly "0" means the user asked for the share and gets toasts. Any
  // other value, such as "1", counts as automatic and stays quiet.
  const bool asked = event.isAutoShare == "0";
  try {
    const Json request = body(event);
    // Serialised once, and this same text is both signed and posted. Dumping again or changing the
    // body after signing could make the digest no longer match what is sent.
    const std::string text = bounded_json::dump(request);
    auto akTask = LiveAK();
    const std::string ak = co_await std::move(akTask);
    auto skTask = LiveSK();
    const std::string sk = co_await std::move(skTask);
    // Signed with the wall clock: the service checks the stamp.
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    HttpRequestOptions options;
    options.setHeader("Authorization", _authorization(ak, sk, now, text));
    options.setHeader("Content-Type", "application/json");
    auto urlTask = NativeInfo::getServerUrl(webDomain, kPath, "");
    const std::string url = co_await std::move(urlTask);
    info("[LiveShare] request " + text);
    HttpResponse response;
    try {
      auto call = HttpUtils::post(url, text, options);
      response = co_await std::move(call);
    } catch (const HttpClientError& e) {
      // Without a response there is no status to judge, so the error goes on to the outer catch,
      // which logs it and yields an empty result. With one, handling continues below as for a
      // normal answer.
      if (!e.response) throw;
      response = *e.response;  // an HTTP error status: its body may say why
    }
    info("[LiveShare] response " + std::to_string(response.statusCode) + " " + response.body);
    const Json answer =
        response.data.is_object() ? response.data : bounded_json::parse<Json>(response.body);
    if (response.statusCode != 200) {
      // The user who asked hears why, even from a body that is no JSON. A
      // refusal is no share, whatever its body holds.
      if (asked) {
        // The order of these checks matters: reading a missing key from a const Json is undefined,
        // so contains() must come before the lookup. An absent, non-string or empty msg falls back
        // to the general failure text.
        const bool hasMsg = answer.is_object() && answer.contains("msg") &&
                            answer["msg"].is_string() && !answer["msg"].get<std::string>().empty();
        ToastUtil::showToast(hasMsg ? answer["msg"].get<std::string>() : S().link_share_failed());
      }
      co_return std::nullopt;
    }
    // HTTP 200 alone is not success: the body must also be an object whose code is the number 200.
    // A code of "200" as a string counts as a refusal.
    if (!answer.is_object()) throw std::runtime_error("answer is not a map");
    // Refused by the service's own code: no share and, as for an automatic
    // share, nothing shown.
    if (!answer.contains("code") || answer["code"] != 200) co_return std::nullopt;
    if (asked) ToastUtil::showToast(S().link_share_success());
    if (!answer.contains("data") || !answer["data"].is_object())
      throw std::runtime_error("answer without a data map");
    // A result without a status inside still means the share went through; callers tell failure by
    // the empty optional, not by an empty status.
    co_return LiveBroadCastShareResData::fromMap(answer["data"]);
  } catch (const std::exception& e) {
    // Reached from any step above, be it reading the keys, building the body, the request or the
    // parsing. Control then falls through to the empty result.
    info(std::string("[LiveShare] failed ") + e.what());
  }
  co_return std::nullopt;
}
