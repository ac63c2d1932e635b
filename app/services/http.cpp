/*
 * Sends HTTP requests through one shared client, after asking CookieUtils whether and where to
 * proxy them. HttpUtils builds the options, Http::request settles the proxy and then hands over to
 * client_. The interceptors added in the constructor add host heads to the request, log requests,
 * responses and errors, and turn a failure into an HttpException kept as the error's cause, which
 * httpExceptionOf reads back.
 */
#include "app/services/http.h"

#include <QUrl>
#include <QUrlQuery>
#include <cstdio>

#include "app/services/client_settings.h"
#include "app/services/cookie_utils.h"
#include "app/services/http_exception.h"
#include "app/services/http_to_tcp.h"
#include "app/services/log_util.h"
#include "app/services/tcp_channel.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"
#include "platform/redaction/log_redaction.h"

namespace {

const std::string kProxyKey = "http_proxy:common";

// Nobody waits for it: a refused registration is the engine's uncaught error.
void registerProxyKey() {
  std::vector<std::string> keys;
  keys.push_back(kProxyKey);
  engine::detach(TcpChannel::registerReceiver(std::move(keys)));
}

}  // namespace

// Items already in url are kept, because q starts from them; a key given in both places appears
// twice. A query that is empty or not an object returns url untouched.
std::string urlWithQuery(const std::string& url, const nlohmann::ordered_json& query) {
  if (!query.is_object() || query.empty()) return url;
  QUrl u(QString::fromStdString(url));
  QUrlQuery q(u);
  // Encoded here: the query would keep "+" (a blank to the server) and read
  // "%" before two hex digits as an escape.
  const auto encoded = [](const std::string& text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(text)));
  };
  for (auto it = query.begin(); it != query.end(); ++it) {
    // Strings go in bare; dumping them would add JSON quotes.
    const std::string value = it->is_string() ? it->get<std::string>() : bounded_json::dump(*it);
    q.addQueryItem(encoded(it.key()), encoded(value));
  }
  u.setQuery(q);
  return u.toString(QUrl::FullyEncoded).toStdString();
}

QCoro::Task<std::optional<HttpResponse>> RequestInterceptor::onRequest(
    HttpRequestOptions& options) {
  // No answer has no entries.
  const auto hostHeads = co_await CookieUtils::getHeader(options.url);
  HttpHeaders heads;
  if (hostHeads)
    for (const auto& [name, value] : *hostHeads) heads.emplace_back(name, value);
  // The merge goes host heads, Referer, caller's headers, which decides whose value setHeader
  // receives last for a shared name. It is built apart because options.headers is still read in
  // the loop.
  HttpRequestOptions merged;
  merged.headers = std::move(heads);
  merged.setHeader("Referer", options.url);
  for (const auto& [name, value] : options.headers) merged.setHeader(name, value);
  options.headers = std::move(merged.headers);
  LogUtil::info("Front Http", "[request] path:" + redactedUrl(options.url) +
                                  " logid:" + options.header("QELOGID").value_or("null"));
  co_return std::nullopt;
}

void RequestInterceptor::onResponse(HttpResponse& response) {
  std::string ids;
  // Two ids a and b are logged as [a,b], none as null.
  for (const auto& id : response.header("x-logid")) ids += (ids.empty() ? "" : ",") + id;
  LogUtil::info("Front Http", "[response] path:" + redactedUrl(response.realUri) +
                                  " logid:" + (ids.empty() ? "null" : "[" + ids + "]"));
}

void ErrorInterceptor::onError(HttpClientError& error) {
  // This swap comes first because HttpException::create is given the whole error, cause included;
  // the mapped exception then replaces the cause.
  if (auto socket = std::dynamic_pointer_cast<const SocketFailure>(error.cause)) {
    error.cause = std::make_shared<SocketFailureException>(error.message, socket->osError,
                                                           socket->address, socket->port);
  }
  auto mapped = HttpException::create(error);
  // The error's text may name the request's address, credentials and all.
  LogUtil::error("", "ClientError===: " + redactedUrl(mapped->toString()));
  error.cause = mapped;
}

QCoro::Task<std::optional<HttpResponse>> HttpLogInterceptor::onRequest(HttpRequestOptions& options) {
  std::fprintf(stderr, "[http] --> %s %s\n", options.method.c_str(),
               redactedUrl(options.url).c_str());
  co_return std::nullopt;
}

void HttpLogInterceptor::onResponse(HttpResponse& response) {
  std::fprintf(stderr, "[http] <-- %d %s\n", response.statusCode,
               redactedUrl(response.realUri).c_str());
}

void HttpLogInterceptor::onError(HttpClientError& error) {
  std::fprintf(stderr, "[http] error %d: %s\n", static_cast<int>(error.type),
               redactedUrl(error.message).c_str());
}

// Null when the cause is empty or is not an HttpException.
std::shared_ptr<const HttpException> httpExceptionOf(const HttpClientError& error) {
  return std::dynamic_pointer_cast<const HttpException>(error.cause);
}

Http& Http::instance() {
  static Http http;
  return http;
}

Http::Http() : client_(ClientSettings::instance().httpTimeoutMs) {
  client_.addInterceptor(std::make_unique<RequestInterceptor>());
  client_.addInterceptor(std::make_unique<ErrorInterceptor>());
  client_.addInterceptor(std::make_unique<HttpLogInterceptor>());
  client_.addInterceptor(std::make_unique<RetryOnConnectionChangeInterceptor>());
  auto tcp = std::make_unique<HttpToTcpInterceptor>();
  // The pointer is taken before the move, which empties tcp. The interceptor itself stays where it
  // is on the heap, so httpToTcp_ holds as long as client_ keeps it.
  httpToTcp_ = &tcp->httpToTcp;
  httpToTcp_->init();
  client_.addInterceptor(std::move(tcp));
  registerProxyKey();
}

HttpToTcp& Http::httpToTcp() { return *httpToTcp_; }

// Takes url by value, since a reference could dangle across the co_awaits. client_ is shared, so a
// new proxy is not limited to the request that asked for it. A null or empty address changes
// nothing.
QCoro::Task<void> Http::applyProxyDecision(std::string url) {
  // A "no" leaves the rule in force: only a new address replaces it.
  if (!co_await CookieUtils::isUseHttpProxy(url)) co_return;
  const auto address = co_await CookieUtils::getRandomProxyAddress(url);
  LogUtil::w("front log proxyAddress " + address.value_or("null"));
  if (address && !address->empty()) client_.setProxy(*address);
}

QCoro::Task<HttpResponse> Http::request(HttpRequestOptions options,
                                        std::optional<std::string> decisionUrl) {
  // decisionUrl lets the proxy question be asked about another URL than the one sent. options.url
  // is read here, before the move below.
  co_await applyProxyDecision(decisionUrl.value_or(options.url));
  co_return co_await client_.request(std::move(options));
}

QCoro::Task<nlohmann::ordered_json> HttpUtils::get(std::string url,
                                                   std::optional<nlohmann::ordered_json> query) {
  co_return (co_await getWithResponse(std::move(url), std::move(query))).data;
}

QCoro::Task<HttpResponse> HttpUtils::getWithResponse(std::string url,
                                                     std::optional<nlohmann::ordered_json> query) {
  HttpRequestOptions options;
  // The proxy decision gets the url without the added query, so url is moved only in the next
  // statement.
  options.url = query ? urlWithQuery(url, *query) : url;
  co_return co_await Http::instance().request(std::move(options), std::move(url));
}

QCoro::Task<HttpResponse> HttpUtils::post(std::string url, HttpBody data,
                                          std::optional<HttpRequestOptions> options) {
  // method, url and data override whatever the caller's options hold; the other settings are kept.
  HttpRequestOptions request = options.value_or(HttpRequestOptions{});
  request.method = "POST";
  request.url = std::move(url);
  request.data = std::move(data);
  co_return co_await Http::instance().request(std::move(request));
}
