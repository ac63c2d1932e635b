#pragma once
// The HTTP client under the app's two clients: Qt's network access, awaited
// as coroutines, with interceptors, a client-wide proxy, multipart forms,
// streamed bodies and a time-out on the engine scheduler. Compressed bodies
// are decoded here rather than by the library, which takes one that ends
// short for a whole one. A request holds what it uses: the client may go while
// it is under way.
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class QNetworkAccessManager;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A file part of a multipart form.
struct FormFile {
  std::string path;
  std::optional<std::string> filename;  // the file's name when none
  std::optional<std::string> contentType;
};
using FormValue = std::variant<std::string, FormFile>;
// Parts in order.
using FormData = std::vector<std::pair<std::string, FormValue>>;

// None, a text sent as it is, a JSON value, or a multipart form.
using HttpBody = std::variant<std::monostate, std::string, nlohmann::ordered_json, FormData>;

struct HttpRequestOptions {
  // Sent as given; HEAD takes no body.
  std::string method = "GET";
  std::string url;  // full URL, query included
  HttpHeaders headers;
  HttpBody data;
  // 0: the client's own limit.
  int64_t timeoutMs = 0;

  // Header lookups ignore case.
  std::optional<std::string> header(const std::string& name) const;
  void setHeader(const std::string& name, const std::string& value);
  // Path and query as they go on the wire (percent-encoded).
  std::string path() const;
  std::string query() const;
  std::string host() const;
};

struct HttpResponse {
  int statusCode = 0;
  std::string statusMessage;
  std::string realUri;
  // Names in lower case, each with its values in order.
  std::vector<std::pair<std::string, std::vector<std::string>>> headers;
  // The decoded body: JSON for a JSON media type, else the text.
  nlohmann::ordered_json data;
  std::string body;

  std::vector<std::string> header(const std::string& name) const;
  void addHeader(const std::string& name, const std::string& value);
};

enum class HttpErrorType { connectTimeout, sendTimeout, receiveTimeout, cancel, response, other };

// The failure of a socket underneath a request (refused, reset, no route).
class SocketFailure : public std::runtime_error {
 public:
  SocketFailure(const std::string& message, std::optional<std::string> osError,
                std::optional<std::string> address, std::optional<int> port)
      : std::runtime_error(message),
        osError(std::move(osError)),
        address(std::move(address)),
        port(port) {}
  const std::optional<std::string> osError;
  const std::optional<std::string> address;
  const std::optional<int> port;
};

// A body that claims JSON and is none.
class HttpBodyFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A body longer than HttpClient::kMaxBodyBytes: the request fails, nothing of it is kept.
class HttpBodyTooLargeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A body whose content coding ("gzip", "deflate") cannot be decoded, or whose coded stream
// ends before its end (for gzip: before the trailer's CRC-32 and length): the transfer failed.
class HttpContentDecodingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The client's error: what went wrong, the response when there was one, and
// its cause (which interceptors may replace).
class HttpClientError : public std::runtime_error {
 public:
  HttpClientError(HttpErrorType type, std::string message,
                  std::optional<HttpResponse> response = std::nullopt,
                  std::shared_ptr<const std::exception> cause = nullptr)
      : std::runtime_error(message),
        type(type),
        message(std::move(message)),
        response(std::move(response)),
        cause(std::move(cause)) {}
  HttpErrorType type;
  std::string message;
  std::optional<HttpResponse> response;
  std::shared_ptr<const std::exception> cause;
};

class HttpInterceptor {
 public:
  virtual ~HttpInterceptor() = default;
  // Resolves the request with a response (no HTTP request is made), or
  // passes it on (null), possibly changed.
  virtual QCoro::Task<std::optional<HttpResponse>> onRequest(HttpRequestOptions& options);
  virtual void onResponse(HttpResponse& response) {}
  virtual void onError(HttpClientError& error) {}
};

class HttpClient {
 public:
  using PieceSink = std::function<void(const std::string& piece)>;

  // The longest body a request keeps: as long as an answer that comes over the host's
  // connection may be, so a request diverted there and one sent here take the same answers.
  // A longer one fails the request with HttpBodyTooLargeError. Streamed bodies are not kept.
  static constexpr size_t kMaxBodyBytes = 32u * 1024 * 1024;

  // Limits of a request's phases, each timed from the phase's start: connecting, sending the
  // request, and receiving the answer once the request is sent. 0: none.
  struct PhaseTimeouts {
    int64_t connectMs = 0;
    int64_t sendMs = 0;
    int64_t receiveMs = 0;
  };

  // `timeoutMs` limits the whole request (0: no limit). `defaultContentType` goes with bodies
  // that have no "content-type" head.
  explicit HttpClient(int64_t timeoutMs, std::string defaultContentType = "application/json");
  // Each phase within its own limit; a request's own timeoutMs still limits it whole.
  explicit HttpClient(PhaseTimeouts timeouts, std::string defaultContentType = "application/json");
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void addInterceptor(std::unique_ptr<HttpInterceptor> interceptor);
  // "host:port" for every later connection; empty or null for none.
  void setProxy(const std::optional<std::string>& hostPort);
  std::optional<std::string> proxy() const { return proxy_; }
  int64_t timeoutMs() const { return timeoutMs_; }
  // Requests sent and not yet finished.
  int inFlight() const { return *inFlight_; }
  // Which statuses are answers rather than failures (200 to 299 unless set).
  void setValidateStatus(std::function<bool(int status)> validate) {
    validateStatus_ = std::move(validate);
  }

  // A status that validateStatus refuses fails with HttpErrorType::response.
  QCoro::Task<HttpResponse> request(HttpRequestOptions options);
  // The body goes to `onPiece` as it arrives, before the request completes;
  // the response then holds no body. No status check, no decoding.
  QCoro::Task<HttpResponse> stream(HttpRequestOptions options, PieceSink onPiece);

 private:
  // What one request uses of its client, taken when it starts.
  struct Use;
  Use use() const;
  static QCoro::Task<HttpResponse> run(Use use, HttpRequestOptions options, PieceSink onPiece);
  static QCoro::Task<HttpResponse> send(const Use& use, const HttpRequestOptions& options,
                                        PieceSink onPiece);

  int64_t timeoutMs_;
  std::optional<PhaseTimeouts> phases_;
  std::string defaultContentType_;
  std::shared_ptr<QNetworkAccessManager> manager_;
  std::vector<std::shared_ptr<HttpInterceptor>> interceptors_;
  std::optional<std::string> proxy_;
  std::function<bool(int)> validateStatus_;
  // Shared with the replies, which may finish after the client is gone.
  std::shared_ptr<int> inFlight_ = std::make_shared<int>(0);
};

// "a=1&b=x%20y" of a JSON object's members (texts unquoted).
std::string formUrlEncode(const nlohmann::ordered_json& map);
// A media type that carries JSON ("application/json", "...+json").
bool isJsonMediaType(const std::string& contentType);
