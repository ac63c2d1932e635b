#pragma once
// HTTP requests diverted through the host's TCP connection: the request as
// HTTP-style text in a "http_proxy:common" command, the reply body as the
// HTTP-style answer. Which paths go this way is a switch table, empty unless
// someone fills it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/base_wrapper_command.h"
#include "app/services/http_client.h"

class HttpProxyCommand : public BaseWrapperCommand {
 public:
  explicit HttpProxyCommand(std::string text)
      : BaseWrapperCommand("common", "http_proxy", "1.0"), text_(std::move(text)) {}
  std::optional<std::string> createCommandBody() override { return text_; }

 private:
  std::string text_;
};

// A proxied answer that is not the HTTP-style text it should be.
class HttpProxyResponseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class HttpToTcp {
 public:
  static constexpr int64_t kDefaultTimeoutMs = 5000;

  // Entries {"uri": regular expression, "switch": 2 for TCP first,
  // "timeout": ms}, in order.
  std::vector<nlohmann::ordered_json> switches;

  void init() {}
  bool isTcpFirst(const std::string& path) const { return getHttpOverTcpSwitch(path) == 2; }
  int64_t getHttpOverTcpSwitch(const std::string& path) const;
  // The wait for a proxied answer: the entry that decides the switch.
  int64_t getTimeout(const std::string& path) const;

  // The proxied response, or null when it failed, came late or made no sense.
  QCoro::Task<std::optional<HttpResponse>> requestHttpProxy(HttpRequestOptions options);
  std::shared_ptr<HttpProxyCommand> parseProxyCommand(const HttpRequestOptions& options) const;
  // Null for a null or empty body; HttpProxyResponseError for text that is
  // not a head, a blank line and a JSON body (up to the next blank line).
  std::optional<HttpResponse> parseResponse(const HttpRequestOptions& options,
                                            const std::optional<std::string>& body) const;

 private:
  const nlohmann::ordered_json* entryFor(const std::string& path) const;
};

// The last interceptor of the app services' client.
class HttpToTcpInterceptor : public HttpInterceptor {
 public:
  QCoro::Task<std::optional<HttpResponse>> onRequest(HttpRequestOptions& options) override;
  HttpToTcp httpToTcp;
};
