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

class HttpClient {
 public:
  // The reply, or the transport error's text.
  using Completion = std::function<void(std::optional<HttpResponse>, std::string error)>;

  // Sends on `queue` (the main queue when null); the completion runs there.
  static void send(const std::string& method, const std::string& url,
                   const std::vector<std::pair<std::string, std::string>>& headers,
                   std::vector<uint8_t> body, dispatch::Millis timeout, Completion completion,
                   dispatch::Queue* queue = nullptr);
};

}  // namespace casting
