#include "app/services/llm_request.h"

#include <QUrl>

#include "app/services/api2_host.h"
#include "app/services/client_settings.h"
#include "app/services/json_text.h"
#include "app/services/log_util.h"
#include "app/services/stream_http_util.h"
#include "app/shell/app_runtime.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/redaction/log_redaction.h"

namespace {

constexpr char kTag[] = "LLM_request";
constexpr char kTextPlain[] = "text/plain; charset=utf-8";

std::string encoded(const std::string& text) {
  return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

std::string textForm(const nlohmann::ordered_json& value) {
  return value.is_string() ? value.get<std::string>() : toJsonText(value);
}

// Secrets the chat body may carry in "param" are masked in the log line.
std::string loggedBody(const nlohmann::ordered_json& body) {
  return redactedJson(toJsonText(body));
}

nlohmann::ordered_json parseObject(const std::string& text, const char* what) {
  auto parsed = bounded_json::parse<nlohmann::ordered_json>(text);
  if (parsed.is_discarded() || !parsed.is_object()) {
    throw LLMRequestError(std::string("the ") + what + " answer is no JSON object");
  }
  return parsed;
}

// The value under `key`, none when absent or null.
const nlohmann::ordered_json* given(const nlohmann::ordered_json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

std::optional<std::string> optionalText(const nlohmann::ordered_json& object, const char* key) {
  const auto* value = given(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) throw LLMRequestError(std::string(key) + " is no text");
  return value->get<std::string>();
}

}  // namespace

const char* chatPath(LLMType type) {
  switch (type) {
    case LLMType::RovanBot: return "/rpc/2.0/ai_custom/v1/kolvaworks/chat/completions";
    case LLMType::RovanBotTurbo: return "/rpc/2.0/ai_custom/v1/kolvaworks/chat/rv-instant";
    case LLMType::BLOOMZ7B: return "/rpc/2.0/ai_custom/v1/kolvaworks/chat/bloomz_7b1";
  }
  return "";
}

LLM_request& LLM_request::instance() {
  static LLM_request request;
  return request;
}

// The platform's plain client: no limit of its own on how long an answer
// takes, and the platform's answers, not their statuses, decide.
LLM_request::LLM_request() : client_(0, kTextPlain) {
  client_.setValidateStatus([](int) { return true; });
}

std::string LLM_request::endpoint(const std::string& path) const {
  const std::string& base = ClientSettings::instance().modelPlatformBaseUrl;
  if (base.empty()) {
    throw ModelPlatformNotConfigured(
        "the model platform's address is not configured (VELACORD_MODEL_PLATFORM_URL)");
  }
  return (base.back() == '/' ? base.substr(0, base.size() - 1) : base) + path;
}

void LLM_request::sendMessageToNA(const std::string& code, const std::string& resultString,
                                  bool isEnd, const std::string& uniqueId) {
  const nlohmann::ordered_json params = {
      {"code", code}, {"resultString", resultString}, {"isEnd", isEnd}, {"uniqueId", uniqueId}};
  // Nobody waits for the host to take an answer: its refusal is the engine's uncaught error.
  engine::detach(AppRuntime::instance().api2Host.toHostMessage(
      Front2NAMessage{"front_msg_type_normal", "request_llm", toJsonText(params)}));
}

QCoro::Task<void> LLM_request::naRequest(nlohmann::ordered_json params) {
  if (!params.is_object()) throw LLMRequestError("request_llm parameters are no object");
  const auto uniqueId = optionalText(params, "uniqueId");
  if (!uniqueId) throw LLMRequestError("request_llm without uniqueId");
  const auto clientId = optionalText(params, "clientId");
  const auto clientSecret = optionalText(params, "clientSecret");
  const auto token = co_await getToken(*uniqueId, clientId, clientSecret);
  if (!token) co_return;

  const auto* prompts = given(params, "prompts");
  if (!prompts || !prompts->is_object()) throw LLMRequestError("request_llm without prompts");
  std::optional<std::string> prompt = optionalText(*prompts, "prompt");
  if (const auto* t = given(*prompts, "promptTemplate")) {
    if (!t->is_object()) throw LLMRequestError("promptTemplate is no object");
    prompt = co_await getPrompt(*token, *t, *uniqueId);
  }
  if (!prompt) co_return;

  nlohmann::ordered_json messages = nlohmann::ordered_json::array();
  if (const auto* h = given(*prompts, "history")) {
    if (!h->is_array()) throw LLMRequestError("history is no list");
    for (const auto& entry : *h) {
      if (!entry.is_object()) throw LLMRequestError("history entry is no object");
      messages.push_back({{"role", "user"}, {"content", optionalText(entry, "user").value_or("")}});
      messages.push_back(
          {{"role", "assistant"}, {"content", optionalText(entry, "assist").value_or("")}});
    }
  }
  messages.push_back({{"role", "user"}, {"content", *prompt}});

  nlohmann::ordered_json body = nlohmann::ordered_json::object();
  if (const auto* p = given(params, "param")) {
    if (!p->is_object()) throw LLMRequestError("param is no object");
    body = *p;
  }
  bool stream = false;
  if (const auto* s = given(params, "stream")) {
    if (!s->is_boolean()) throw LLMRequestError("stream is no truth value");
    stream = s->get<bool>();
  }
  body["messages"] = std::move(messages);
  body["stream"] = stream;
  int64_t type = 0;
  if (const auto* t = given(params, "type")) {
    if (!t->is_number_integer()) throw LLMRequestError("type is no integer");
    type = t->get<int64_t>();
  }
  if (type < 0 || type > 2) throw LLMRequestError("unknown model type " + std::to_string(type));
  // Not awaited: a failed exchange is the engine's uncaught error, and the
  // host gets no answer for it.
  if (stream)
    engine::detach(requestStream(std::move(body), *token, *uniqueId, static_cast<LLMType>(type)));
  else
    engine::detach(request(std::move(body), *token, *uniqueId, static_cast<LLMType>(type)));
}

QCoro::Task<std::optional<std::string>> LLM_request::getToken(
    std::string uniqueId, std::optional<std::string> clientId,
    std::optional<std::string> clientSecret) {
  const auto& settings = ClientSettings::instance();
  // Only a default that is missing is a configuration fault: an id or secret the
  // host names goes to the platform as it is, and the platform answers for it.
  if ((!clientId && settings.modelClientId.empty()) ||
      (!clientSecret && settings.modelClientSecret.empty())) {
    throw ModelPlatformNotConfigured(
        "no model platform client: the request names none and VELACORD_MODEL_CLIENT_ID / "
        "VELACORD_MODEL_CLIENT_SECRET are not set");
  }
  const std::string id = clientId.value_or(settings.modelClientId);
  const std::string secret = clientSecret.value_or(settings.modelClientSecret);
  const std::string key = id + secret;
  if (auto it = tokenCache.find(key); it != tokenCache.end()) {
    if (it->second.at("validTime").get<int64_t>() > engine::now()) {
      co_return it->second.at("accessToken").get<std::string>();
    }
  }
  HttpRequestOptions options;
  options.url = endpoint("/oauth/2.0/token") + "?client_id=" + encoded(id) +
                "&client_secret=" + encoded(secret) + "&grant_type=client_credentials";
  const HttpResponse response = co_await client_.request(std::move(options));
  const auto answer = parseObject(response.body, "token");
  const auto token = optionalText(answer, "access_token");
  if (!token) {
    sendMessageToNA("400", toJsonText(answer), true, uniqueId);
    co_return std::nullopt;
  }
  const auto* expires = given(answer, "expires_in");
  if (!expires || !expires->is_number_integer())
    throw LLMRequestError("the token answer's expires_in is no integer");
  tokenCache[key] = {{"accessToken", *token},
                     {"validTime", engine::now() + expires->get<int64_t>() * 1000}};
  co_return token;
}

QCoro::Task<std::optional<std::string>> LLM_request::getPrompt(std::string accessToken,
                                                               nlohmann::ordered_json templateParams,
                                                               std::string uniqueId) {
  std::string url = endpoint("/rest/2.0/kolvaworks/api/v1/template/info") +
                    "?access_token=" + encoded(accessToken);
  for (auto it = templateParams.begin(); it != templateParams.end(); ++it) {
    url += "&" + encoded(it.key()) + "=" + encoded(textForm(it.value()));
  }
  HttpRequestOptions options;
  options.url = std::move(url);
  const HttpResponse response = co_await client_.request(std::move(options));
  const auto answer = parseObject(response.body, "prompt template");
  if (auto result = answer.find("result"); result != answer.end() && result->is_object()) {
    // A template without content gives no prompt, and the request stops.
    co_return optionalText(*result, "content");
  }
  const auto* status = given(answer, "status");
  sendMessageToNA(status ? textForm(*status) : "400",
                  textForm(answer.value("message", nlohmann::ordered_json())), true, uniqueId);
  co_return std::nullopt;
}

QCoro::Task<void> LLM_request::request(nlohmann::ordered_json body, std::string accessToken,
                                       std::string uniqueId, LLMType type) {
  LogUtil::info(kTag, "非流式 param:" + loggedBody(body) + "uniqueId:" + uniqueId);
  HttpRequestOptions options;
  options.method = "POST";
  options.url = endpoint(chatPath(type)) + "?access_token=" + encoded(accessToken);
  options.data = toJsonText(body);
  const HttpResponse response = co_await client_.request(std::move(options));
  const auto answer = parseObject(response.body, "chat");
  LogUtil::info(kTag, "response请求:" + redactedJson(toJsonText(answer)));
  if (auto result = answer.find("result"); result != answer.end() && result->is_string()) {
    sendMessageToNA("200", result->get<std::string>(), true, uniqueId);
  } else {
    sendMessageToNA("400", toJsonText(answer), true, uniqueId);
  }
}

QCoro::Task<void> LLM_request::requestStream(nlohmann::ordered_json body, std::string accessToken,
                                             std::string uniqueId, LLMType type) {
  LogUtil::info(kTag, "流式param:" + loggedBody(body) + "uniqueId" + uniqueId);
  StreamHttpUtil stream(client_);
  // Every piece sends the whole answer so far; the stream's end sends nothing.
  co_await stream.startStreamingRequest(
      endpoint(chatPath(type)) + "?access_token=" + encoded(accessToken), std::move(body),
      [&uniqueId](const std::vector<nlohmann::ordered_json>& events) {
        const auto [text, isEnd] = processResponse(events);
        sendMessageToNA("200", text, isEnd, uniqueId);
        LogUtil::info(kTag, "流式 TONA:" + text);
      });
}

std::pair<std::string, bool> LLM_request::processResponse(
    const std::vector<nlohmann::ordered_json>& events) {
  std::map<int64_t, std::string> sentences;
  bool isEnd = false;
  for (const auto& event : events) {
    if (!event.contains("result")) continue;
    int64_t id = 0;
    if (const auto* s = given(event, "sentence_id")) {
      if (!s->is_number_integer()) throw LLMRequestError("sentence_id is no integer");
      id = s->get<int64_t>();
    }
    sentences[id] = optionalText(event, "result").value_or("");
    if (event.value("is_end", nlohmann::ordered_json()) == true) isEnd = true;
  }
  std::string text;
  for (int64_t i = 0; i < static_cast<int64_t>(events.size()); ++i) {
    if (auto it = sentences.find(i); it != sentences.end()) text += it->second;
  }
  return {text, isEnd};
}
