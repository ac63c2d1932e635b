/*
 * Posts multipart forms through one shared client and returns an ApiResponse. HttpUtils::postForm
 * creates that client on first use and hands the work to an ApiClient, which turns the response or
 * the exception into the result. An interceptor logs requests, responses and errors on the way.
 */
#include "app/services/http_wrapper/app_http_client.h"

#include "app/services/http_wrapper/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/redaction/log_redaction.h"

namespace http_wrapper {
namespace {

std::string formText(const FormData& form) {
  std::string out = "{";
  for (const auto& [name, value] : form) {
    if (out.size() > 1) out += ", ";
    if (isSecretName(name))
      out += name + ": ***";
    else if (const auto* text = std::get_if<std::string>(&value))
      out += name + ": " + *text;
    else
      out += name + ": <file " + std::get<FormFile>(value).path + ">";
  }
  return out + "}";
}

// URI and body of requests and responses and the errors, to the package
// logger; heads and options are not written.
class AppLogInterceptor : public HttpInterceptor {
 public:
  QCoro::Task<std::optional<HttpResponse>> onRequest(HttpRequestOptions& options) override {
    std::string body;
    if (const auto* form = std::get_if<FormData>(&options.data))
      body = formText(*form);
    else if (const auto* text = std::get_if<std::string>(&options.data))
      body = redactedBody(*text);
    else if (const auto* json = std::get_if<nlohmann::ordered_json>(&options.data))
      body = redactedJson(bounded_json::dump(*json));
    LogUtil::instance().d("AppHttpClient",
                          "request uri:" + redactedUrl(options.url) + " data:" + body);
    // Null passes the request on unchanged, as this interceptor only logs. Without a body the data
    // part is empty.
    co_return std::nullopt;
  }
  void onResponse(HttpResponse& response) override {
    LogUtil::instance().d("AppHttpClient", "response uri:" + redactedUrl(response.realUri) +
                                               " data:" + redactedBody(response.body));
  }
  void onError(HttpClientError& error) override {
    // The type is logged as its position in the enum, from 0 for connectTimeout to 5 for other.
    LogUtil::instance().d("AppHttpClient", "error type:" + std::to_string(static_cast<int>(error.type)) +
                                               " message:" + redactedUrl(error.message));
  }
};

// Stays null until HttpUtils::init fills it, which is how postForm knows whether to call init.
std::unique_ptr<AppHttpClient>& client() {
  static std::unique_ptr<AppHttpClient> instance;
  return instance;
}

}  // namespace

AppHttpClient::AppHttpClient()
    : client_(HttpClient::PhaseTimeouts{kTimeoutMs, kTimeoutMs, kTimeoutMs}, "application/json") {
  client_.addInterceptor(std::make_unique<AppLogInterceptor>());
  // Redirects are answers to look at, not failures.
  client_.setValidateStatus([](int status) { return status >= 200 && status < 400; });
  client_.setProxy(std::nullopt);
  LogUtil::instance().d("AppHttpClient", "proxy disable");
}

QCoro::Task<ApiResponse> ApiClient::postForm(std::string url, FormData fields) {
  HttpRequestOptions options;
  options.method = "POST";
  options.url = std::move(url);
  options.data = std::move(fields);
  try {
    // The await stands inside the try, so a failure during the transfer is caught here and not
    // thrown at the caller.
    co_return handleResponse(co_await http_.client().request(std::move(options)));
  } catch (...) {
    co_return handleException(std::current_exception());
  }
}

void HttpUtils::init(HttpConfig config) {
  // The logger goes in first because the client's constructor already writes a log line. Without
  // one in the config the current logger stays. Calling init again replaces the client.
  if (config.logger) LogUtil::instance().initLogger(config.logger);
  client() = std::make_unique<AppHttpClient>();
}

QCoro::Task<ApiResponse> HttpUtils::postForm(std::string url, FormData fields) {
  if (!client()) init({});
  LogUtil::instance().d("HttpUtils", "postForm::" + redactedUrl(url));
  ApiClient api(*client());
  // Awaited here rather than handed on as a task, because postForm works on the local api, which
  // must live until it finishes.
  co_return co_await api.postForm(std::move(url), std::move(fields));
}

}  // namespace http_wrapper
