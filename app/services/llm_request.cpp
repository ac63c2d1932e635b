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
// The code of failures that never got an HTTP answer.
constexpr char kNoAnswerCode[] = "-1";

std::string encoded(const std::string& text) {
  return QUrl::toPercentEncoding(QString::fromStdString(text)).toStdString();
}

std::string textForm(const nlohmann::ordered_json& value) {
  return value.is_string() ? value.get<std::string>() : toJsonText(value);
}

// The chat body for a log line: the conversation (prompt and history) is
// left out, secrets are masked, the rest stays.
std::string loggedBody(const nlohmann::ordered_json& body) {
  nlohmann::ordered_json copy = body;
  if (copy.contains("messages") && copy["messages"].is_array()) {
    copy["messages"] = "<" + std::to_string(copy["messages"].size()) + " messages>";
  }
  return redactedJson(toJsonText(copy));
}

bool okStatus(int status) { return status >= 200 && status < 300; }

// The code and text to answer for a failed exchange.
std::pair<std::string, std::string> failureOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const HttpClientError& e) {
    if (e.response) return {std::to_string(e.response->statusCode), e.response->body};
    return {kNoAnswerCode, e.message};
  } catch (const LLMRequestError& e) {
    return {"400", e.what()};
  } catch (const ModelPlatformNotConfigured& e) {
    return {"400", e.what()};
  } catch (...) {
    return {kNoAnswerCode, engine::describeError(std::current_exception())};
  }
}

nlohmann::ordered_json parseObject(const std::string& text, const char* what) {
  auto parsed = bounded_json::parse<nlohmann::ordered_json>(text);
  if (parsed.is_discarded() || !parsed.is_object()) {
    throw LLMRequestError(std::string("the ") + what + " answer is no JSON object");
  }
  return parsed;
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

LLM_request::LLM_request()
    : client_(ClientSettings::instance().httpTimeoutMs, kTextPlain),
      streamClient_(kStreamTimeoutMs, kTextPlain) {
  // The platform's own answers decide; no status is a failure of the client.
  client_.setValidateStatus([](int) { return true; });
  streamClient_.setValidateStatus([](int) { return true; });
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
  std::string uniqueId;
  try {
    if (!params.is_object()) throw LLMRequestError("request_llm parameters are no object");
    const auto id = params.find("uniqueId");
    if (id == params.end() || !id->is_string()) throw LLMRequestError("request_llm without uniqueId");
    uniqueId = id->get<std::string>();
    auto optionalText = [&](const char* key) -> std::optional<std::string> {
      auto it = params.find(key);
      if (it == params.end() || it->is_null()) return std::nullopt;
      if (!it->is_string()) throw LLMRequestError(std::string(key) + " is no text");
      return it->get<std::string>();
    };
    const auto clientId = optionalText("clientId");
    const auto clientSecret = optionalText("clientSecret");
    const auto token = co_await getToken(uniqueId, clientId, clientSecret);
    if (!token) co_return;

    const auto prompts = params.find("prompts");
    if (prompts == params.end() || !prompts->is_object()) throw LLMRequestError("request_llm without prompts");
    std::optional<std::string> prompt;
    if (auto p = prompts->find("prompt"); p != prompts->end() && !p->is_null()) {
      if (!p->is_string()) throw LLMRequestError("prompt is no text");
      prompt = p->get<std::string>();
    }
    if (auto t = prompts->find("promptTemplate"); t != prompts->end() && !t->is_null()) {
      if (!t->is_object()) throw LLMRequestError("promptTemplate is no object");
      prompt = co_await getPrompt(*token, *t, uniqueId);
      if (!prompt) co_return;
    }
    if (!prompt) throw LLMRequestError("request_llm without a prompt");

    nlohmann::ordered_json messages = nlohmann::ordered_json::array();
    if (auto h = prompts->find("history"); h != prompts->end() && !h->is_null()) {
      if (!h->is_array()) throw LLMRequestError("history is no list");
      for (const auto& entry : *h) {
        if (!entry.is_object()) throw LLMRequestError("history entry is no object");
        auto part = [&](const char* key) {
          auto it = entry.find(key);
          return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        messages.push_back({{"role", "user"}, {"content", part("user")}});
        messages.push_back({{"role", "assistant"}, {"content", part("assist")}});
      }
    }
    messages.push_back({{"role", "user"}, {"content", *prompt}});

    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    if (auto p = params.find("param"); p != params.end() && !p->is_null()) {
      if (!p->is_object()) throw LLMRequestError("param is no object");
      body = *p;
    }
    bool stream = false;
    if (auto s = params.find("stream"); s != params.end() && !s->is_null()) {
      if (!s->is_boolean()) throw LLMRequestError("stream is no truth value");
      stream = s->get<bool>();
    }
    body["messages"] = std::move(messages);
    body["stream"] = stream;
    int64_t type = 0;
    if (auto t = params.find("type"); t != params.end() && !t->is_null()) {
      if (!t->is_number_integer()) throw LLMRequestError("type is no integer");
      type = t->get<int64_t>();
    }
    if (type < 0 || type > 2) throw LLMRequestError("unknown model type " + std::to_string(type));
    if (stream)
      co_await requestStream(std::move(body), *token, uniqueId, static_cast<LLMType>(type));
    else
      co_await request(std::move(body), *token, uniqueId, static_cast<LLMType>(type));
  } catch (...) {
    const auto [code, text] = failureOf(std::current_exception());
    LogUtil::error(kTag, "request_llm failed uniqueId:" + uniqueId + " code:" + code + " " + redactedUrl(text));
    sendMessageToNA(code, text, true, uniqueId);
  }
}

QCoro::Task<std::optional<std::string>> LLM_request::getToken(
    std::string uniqueId, std::optional<std::string> clientId,
    std::optional<std::string> clientSecret) {
  const auto& settings = ClientSettings::instance();
  const std::string id = clientId.value_or(settings.modelClientId);
  const std::string secret = clientSecret.value_or(settings.modelClientSecret);
  if (id.empty() || secret.empty()) {
    throw ModelPlatformNotConfigured(
        "no model platform client: the request names none and VELACORD_MODEL_CLIENT_ID / "
        "VELACORD_MODEL_CLIENT_SECRET are not set");
  }
  const std::string key = id + secret;
  if (auto it = tokenCache.find(key); it != tokenCache.end()) {
    if (it->second.value("validTime", int64_t{0}) > engine::now()) {
      co_return it->second.at("accessToken").get<std::string>();
    }
  }
  HttpRequestOptions options;
  options.url = endpoint("/oauth/2.0/token") + "?client_id=" + encoded(id) +
                "&client_secret=" + encoded(secret) + "&grant_type=client_credentials";
  const HttpResponse response = co_await client_.request(std::move(options));
  const auto answer = parseObject(response.body, "token");
  const auto token = answer.find("access_token");
  if (token == answer.end() || !token->is_string()) {
    sendMessageToNA(okStatus(response.statusCode) ? "400" : std::to_string(response.statusCode),
                    redactedJson(toJsonText(answer)), true, uniqueId);
    co_return std::nullopt;
  }
  const int64_t expires = answer.value("expires_in", int64_t{0});
  tokenCache[key] = {{"accessToken", token->get<std::string>()},
                     {"validTime", engine::now() + expires * 1000}};
  co_return token->get<std::string>();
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
    if (auto content = result->find("content"); content != result->end() && content->is_string())
      co_return content->get<std::string>();
  }
  std::string code = "400";
  if (auto status = answer.find("status"); status != answer.end() && !status->is_null())
    code = textForm(*status);
  else if (!okStatus(response.statusCode))
    code = std::to_string(response.statusCode);
  sendMessageToNA(code, answer.contains("message") ? textForm(answer["message"]) : "null", true,
                  uniqueId);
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
  LogUtil::info(kTag, "response请求: status " + std::to_string(response.statusCode) +
                          (answer.contains("result") ? " with result" : " " + redactedJson(toJsonText(answer))));
  if (auto result = answer.find("result"); result != answer.end() && result->is_string()) {
    sendMessageToNA(okStatus(response.statusCode) ? "200" : std::to_string(response.statusCode),
                    result->get<std::string>(), true, uniqueId);
  } else {
    sendMessageToNA(okStatus(response.statusCode) ? "400" : std::to_string(response.statusCode),
                    toJsonText(answer), true, uniqueId);
  }
}

QCoro::Task<void> LLM_request::requestStream(nlohmann::ordered_json body, std::string accessToken,
                                             std::string uniqueId, LLMType type) {
  LogUtil::info(kTag, "流式param:" + loggedBody(body) + "uniqueId" + uniqueId);
  StreamHttpUtil stream(streamClient_);
  std::pair<std::string, bool> last{"", false};
  bool sent = false;
  const HttpResponse response = co_await stream.startStreamingRequest(
      endpoint(chatPath(type)) + "?access_token=" + encoded(accessToken), std::move(body),
      [&](const std::vector<nlohmann::ordered_json>& events) {
        if (events.empty()) return;  // nothing of the answer yet (an error object, say)
        last = processResponse(events);
        sent = true;
        sendMessageToNA("200", last.first, last.second, uniqueId);
        LogUtil::info(kTag, "流式 TONA: " + std::to_string(last.first.size()) + " bytes");
      });
  if (!okStatus(response.statusCode) || (stream.events().empty() && !response.body.empty())) {
    // An error answer: its own code when it names one, else the HTTP status.
    std::string code = okStatus(response.statusCode) ? "400" : std::to_string(response.statusCode);
    auto error = bounded_json::parse<nlohmann::ordered_json>(response.body);
    if (!error.is_discarded() && error.is_object() && error.contains("error_code"))
      code = textForm(error["error_code"]);
    sendMessageToNA(code, response.body, true, uniqueId);
    co_return;
  }
  // A stream that ended without its end marker still ends for the host.
  if (!sent || !last.second) sendMessageToNA("200", last.first, true, uniqueId);
}

std::pair<std::string, bool> LLM_request::processResponse(
    const std::vector<nlohmann::ordered_json>& events) {
  std::map<int64_t, std::string> sentences;
  bool isEnd = false;
  for (const auto& event : events) {
    auto result = event.find("result");
    if (result == event.end()) continue;
    int64_t id = 0;
    if (auto s = event.find("sentence_id"); s != event.end() && s->is_number_integer())
      id = s->get<int64_t>();
    sentences[id] = result->is_string() ? result->get<std::string>() : std::string();
    if (auto end = event.find("is_end"); end != event.end() && end->is_boolean() && end->get<bool>())
      isEnd = true;
  }
  std::string text;
  for (int64_t i = 0; i < static_cast<int64_t>(events.size()); ++i) {
    if (auto it = sentences.find(i); it != sentences.end()) text += it->second;
  }
  return {text, isEnd};
}
