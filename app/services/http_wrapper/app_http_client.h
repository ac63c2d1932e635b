#pragma once
// The HTTP wrapper package's client, for multipart uploads of the device
// pages: 60 s each to connect, send and receive, no proxy, every outcome an ApiResponse.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

#include "app/services/http_client.h"
#include "app/services/http_wrapper/api_response.h"

namespace http_wrapper {

struct HttpConfig {
  int64_t connectTimeout = 0;
  int64_t sendTimeout = 0;
  int64_t receiveTimeout = 0;
  std::function<void(const std::string&)> logger;
  bool flag = false;
};

class AppHttpClient {
 public:
  static constexpr int64_t kTimeoutMs = 60000;
  AppHttpClient();
  HttpClient& client() { return client_; }

 private:
  HttpClient client_;
};

class ApiClient {
 public:
  explicit ApiClient(AppHttpClient& http) : http_(http) {}
  // One part per field; FormFile values become file parts.
  QCoro::Task<ApiResponse> postForm(std::string url, FormData fields);

 private:
  AppHttpClient& http_;
};

class HttpUtils {
 public:
  static void init(HttpConfig config);
  // Calls init with a default config when it was not called yet.
  static QCoro::Task<ApiResponse> postForm(std::string url, FormData fields);
};

}  // namespace http_wrapper
