#include "app/im/panels/zelk_web_context_module.h"

#include <QPointer>

#include "app/im/panels/gateway.h"
#include "app/l10n/s.h"
#include "app/services/api2_host.h"
#include "app/services/http.h"
#include "app/services/local_report.h"
#include "app/services/log_util.h"
#include "app/services/native_info.h"
#include "app/services/report_data.h"
#include "app/services/toast_util.h"
#include "app/services/user_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

using Json = nlohmann::ordered_json;

namespace {

std::string textOf(const Json& map, const char* key) {
  if (!map.is_object()) return "";
  auto it = map.find(key);
  return it != map.end() && it->is_string() ? it->get<std::string>() : "";
}

std::optional<std::string> nonEmpty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

std::string reportedChatType(const std::string& type) {
  if (type == "3") return "2";
  if (type == "4") return "3";
  return type;
}

}  // namespace

std::string toString(WebContextType type) {
  switch (type) {
    case WebContextType::url: return "WebContextType.url";
    case WebContextType::card: return "WebContextType.card";
    case WebContextType::none: break;
  }
  return "WebContextType.none";
}

ZelkWebContextModule::ZelkWebContextModule(std::string appname, std::string chatType, WebContextType type,
                                           IdentifyWordsByUrlEntity link, std::string source,
                                           std::optional<std::string> appId,
                                           std::optional<std::string> receiveUserId,
                                           std::optional<Json> sendCardParams)
    : link_(std::move(link)),
      chatType_(std::move(chatType)),
      source_(std::move(source)),
      appname_(std::move(appname)),
      receiveUserId_(std::move(receiveUserId)),
      appId_(std::move(appId)),
      sendCardParams_(std::move(sendCardParams)),
      type_(type) {}

std::unique_ptr<ZelkWebContextModule> ZelkWebContextModule::fromRouteData(const Json& data) {
  LogUtil::info("QeOpenWebContextView", "webContext:" + bounded_json::dump(data));
  const Json context = data.is_object() && data.contains("context") && data["context"].is_object()
                           ? data["context"]
                           : Json::object();
  const std::string chatType = textOf(data, "type");
  const std::string source = textOf(data, "source");
  const std::string appname = textOf(data, "appname");
  const Json content = context.contains("content") && context["content"].is_object() ? context["content"]
                                                                                     : Json::object();
  const std::string kind = textOf(context, "type");
  if (!context.empty() && kind == "url") {
    IdentifyWordsByUrlEntity link{textOf(content, "url"), nonEmpty(textOf(content, "name")),
                                  nonEmpty(textOf(content, "icon"))};
    return std::make_unique<ZelkWebContextModule>(appname, chatType, WebContextType::url, std::move(link),
                                                  source);
  }
  if (!context.empty() && kind == "card") {
    std::string title = textOf(content, "title");
    // A null title is as good as none.
    if (!content.contains("title") || content["title"].is_null()) title = textOf(content, "processTitle");
    IdentifyWordsByUrlEntity link{textOf(content, "pcUrl"), nonEmpty(title), std::nullopt};
    const Json params = content.contains("context") && content["context"].is_object() ? content["context"]
                                                                                     : Json::object();
    return std::make_unique<ZelkWebContextModule>(appname, chatType, WebContextType::card, std::move(link),
                                                  source, textOf(content, "agentId"),
                                                  textOf(data, "receive_user_id"), params);
  }
  return std::make_unique<ZelkWebContextModule>(appname, chatType, WebContextType::none,
                                                IdentifyWordsByUrlEntity{"", std::nullopt, std::nullopt}, source);
}

std::string ZelkWebContextModule::linkText() const {
  return link_.name && !link_.name->empty() ? *link_.name : link_.url;
}

void ZelkWebContextModule::toHost(const char* msgType, const char* event, Json params) {
  Front2NAMessage message;
  if (msgType) message.msgType = msgType;
  message.event = event;
  if (!params.is_null()) message.params = bounded_json::dump(params);
  engine::detach(Api2Host().toHostMessage(std::move(message)));
}

QCoro::Task<void> ZelkWebContextModule::updateIdentifyWordsByUrlEntity() {
  Front2NAMessage message;
  message.msgType = "front_msg_type_normal";
  message.event = "identify_words_by_url";
  Json urls = Json::array();
  urls.push_back(link_.url);
  message.params = bounded_json::dump(Json{{"url", urls}});
  QPointer<ZelkWebContextModule> self(this);
  const channels::EncodableValue answer = co_await Api2Host().toHostMessage(std::move(message));
  // The page may be gone by the time the host answers.
  if (!self) co_return;
  const std::string* text = std::get_if<std::string>(&answer);
  // No answer, or one that is no list, names no words: the url stays the
  // text, and the engine reports the answer it could not read.
  const Json words = bounded_json::parseOrThrow<Json>(text ? *text : std::string());
  if (!words.is_array()) throw HostAnswerTypeError("identify_words_by_url answered no list");
  for (const Json& word : words) {
    const std::string name = textOf(word, "name");
    if (name.empty()) continue;
    link_.icon = nonEmpty(textOf(word, "icon"));
    link_.name = name;
  }
  rebuild_ = true;
  emit changed();
}

void ZelkWebContextModule::send(const std::string& url) {
  if (sending_) return;
  sending_ = true;
  uploadWebContextReport("1");
  if (type_ == WebContextType::url) {
    toHost("front_msg_type_custom", "web_context_send_url", Json{{"type", "url"}, {"content", {{"url", url}}}});
  } else if (type_ == WebContextType::card) {
    QPointer<ZelkWebContextModule> self(this);
    auto onSuccess = [self] {
      if (!self) return;
      self->sending_ = false;
      self->pop(false);
    };
    auto onFailure = [self] {
      if (self) self->sending_ = false;
      ToastUtil::showToast(S::current().web_context_send_message_failed());
    };
    engine::detach(sendCard(onSuccess, onFailure));
  }
}

QCoro::Task<std::string> ZelkWebContextModule::vrxSendCardUrl() {
  co_return co_await NativeInfo::getServerUrl(gatewayDomain(), kPath, "");
}

QCoro::Task<void> ZelkWebContextModule::sendCard(std::function<void()> onSuccess, std::function<void()> onFailure) {
  bool ok = false;
  try {
    const std::string url = co_await vrxSendCardUrl();
    const User user = UserManager::instance().currentUser();
    Json extract = Json::object();
    extract["send_user_id"] = user.staffUserId.value_or("");
    extract["receive_user_id"] = receiveUserId_.value_or("");
    extract["context"] = sendCardParams_.value_or(Json::object());
    Json body = Json::object();
    body["app_id"] = appId_.value_or("");
    body["extract_data"] = std::move(extract);
    LogUtil::info(kLogTag, "sendCard param " + bounded_json::dump(body));
    std::string text = bounded_json::dump(body);
    const HttpResponse response = co_await HttpUtils::post(url, HttpBody(std::move(text)));
    if (response.statusCode == 200) {
      LogUtil::info(kLogTag, "sendCard success " + bounded_json::dump(response.data));
      ok = true;
    } else {
      LogUtil::error(kLogTag, "sendCard failed " + std::to_string(response.statusCode) + " " + response.body);
    }
  } catch (const HttpClientError& e) {
    LogUtil::error(kLogTag, std::string("sendCard failed: ") + e.what());
  } catch (const std::exception& e) {
    LogUtil::error(kLogTag, std::string("sendCard Error caught: ") + e.what());
  }
  if (ok)
    onSuccess();
  else
    onFailure();
}

void ZelkWebContextModule::pop(bool report) {
  if (report) uploadWebContextReport("2");
  toHost("front_msg_type_custom", "web_context_close_click", Json::object());
}

void ZelkWebContextModule::uploadWebContextReport(const std::string& button) {
  Json params = Json::object();
  params["url"] = link_.url;
  if (!button.empty()) params["button"] = button;
  params["chattype"] = reportedChatType(chatType_);
  params["source"] = source_;
  params["appname"] = appname_;
  ReportData report;
  report.repId = button.empty() ? "16001.1.8" : "16001.1.9";
  report.repType = button.empty() ? "show" : "click";
  report.repParams = std::move(params);
  LocalReport::uploadLocalReportWithNewFormat(report);
}
