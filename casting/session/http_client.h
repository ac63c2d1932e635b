#pragma once
// A small HTTP/1.1 client for the kit's reports: one request per connection,
// plain "http" addresses, a time-out on the queue's clock, the reply's status
// and body (by Content-Length, or up to the end of the connection).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "casting/session/cast_error.h"
#include "platform/dispatch/queue.h"

namespace casting {

struct HttpResponse {
  int status = 0;
  std::vector<uint8_t> body;
};

// host, port and path with query of an "http://" address; nullopt otherwise.
struct HttpUrl {
  std::string host;
  uint16_t port = 80;
  std::string target;
  static std::optional<HttpUrl> parse(const std::string& url);
};

// MVMutableURLRequest: a POST request as the kit's monitoring report builds it.
struct MVMutableURLRequest {
  std::string url;
  dispatch::Millis timeout{0};
  std::string method;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<uint8_t> body;

  // The address with the time-out (seconds) and the fixed header fields
  // "accept" "*/*", "connection" "Keep-Alive" and "user-agent" "Mozilla/4.0
  // (compatible; MSIE 6.0; Windows NT 5.1;SV1)", and the body. The method is
  // "POST", the only one the kit asks for, whatever is given.
  static MVMutableURLRequest requestWithURL(const std::string& url, double timeOut,
                                            const std::string& method,
                                            std::vector<uint8_t> bodyData);
};

// The transport error text of a request whose server's certificate failed the check.
inline constexpr const char* kUntrustedServerError = "server certificate not trusted";

// A transport error text in the form of the platform's URL errors
// ("NSURLErrorDomain"): -1001 timed out, -1000 bad address, -1005 connection
// lost or unreadable reply, -1202 untrusted server, -1004 anything else (could
// not connect).
LinkError urlTransportError(const std::string& text);

class HttpClient {
 public:
  // The reply, or the transport error's text.
  using Completion = std::function<void(std::optional<HttpResponse>, std::string error)>;

  static void send(const MVMutableURLRequest& request, Completion completion,
                   dispatch::Queue* queue = nullptr);

  // Sends on `queue` (the main queue when null); the completion runs there.
  // Any thread may call it: off the queue, the request starts on its next turn.
  // A "connection" header of the caller's replaces the client's own
  // "Connection: close".
  static void send(const std::string& method, const std::string& url,
                   const std::vector<std::pair<std::string, std::string>>& headers,
                   std::vector<uint8_t> body, dispatch::Millis timeout, Completion completion,
                   dispatch::Queue* queue = nullptr);
};

}  // namespace casting
