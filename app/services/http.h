#pragma once
// The app services' HTTP client: heads and cookies from the host, failures
// mapped to HttpException, a proxy the host decides on before each request,
// and the diversion over the host's TCP connection last.
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/http_client.h"

class HttpToTcp;

// Heads from the host, "Referer", then the request's own heads on top.
class RequestInterceptor : public HttpInterceptor {
 public:
  QCoro::Task<std::optional<HttpResponse>> onRequest(HttpRequestOptions& options) override;
  void onResponse(HttpResponse& response) override;
};

// Makes an HttpException the cause of every error.
class ErrorInterceptor : public HttpInterceptor {
 public:
  void onError(HttpClientError& error) override;
};

// URIs of requests and responses and the errors, to the console; no heads or
// bodies, and credentials in URLs masked.
class HttpLogInterceptor : public HttpInterceptor {
 public:
  QCoro::Task<std::optional<HttpResponse>> onRequest(HttpRequestOptions& options) override;
  void onResponse(HttpResponse& response) override;
  void onError(HttpClientError& error) override;
};

// Errors pass on unchanged.
class RetryOnConnectionChangeInterceptor : public HttpInterceptor {};

class Http {
 public:
  // The engine's instance; the first use registers "http_proxy:common".
  static Http& instance();
  Http();

  // Asks the host whether the URL goes through a proxy, and which. The rule
  // applies to every later request until the host names another address.
  QCoro::Task<void> applyProxyDecision(std::string url);
  // The proxy decision is asked for `decisionUrl` when given (the address a
  // caller named, before its query was added), else for the request's URL.
  QCoro::Task<HttpResponse> request(HttpRequestOptions options,
                                    std::optional<std::string> decisionUrl = std::nullopt);

  HttpClient& client() { return client_; }
  HttpToTcp& httpToTcp();

 private:
  HttpClient client_;
  HttpToTcp* httpToTcp_ = nullptr;
};

// Failures reach the caller as HttpClientError whose cause is an HttpException.
class HttpUtils {
 public:
  // The decoded body.
  static QCoro::Task<nlohmann::ordered_json> get(std::string url,
                                                 std::optional<nlohmann::ordered_json> query = {});
  static QCoro::Task<HttpResponse> getWithResponse(
      std::string url, std::optional<nlohmann::ordered_json> query = {});
  static QCoro::Task<HttpResponse> post(std::string url, HttpBody data = {},
                                        std::optional<HttpRequestOptions> options = {});
};

// The URL with the query's entries added, keys and values percent-encoded so
// that "+", "%", "&" and "#" reach the server as written; texts go as they
// are, other values as their JSON.
std::string urlWithQuery(const std::string& url, const nlohmann::ordered_json& query);

// The HttpException behind a client error, null when none was mapped.
class HttpException;
std::shared_ptr<const HttpException> httpExceptionOf(const HttpClientError& error);
