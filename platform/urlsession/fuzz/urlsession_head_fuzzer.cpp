// A server's response head, line by line as the transfer hands it over; each
// finished head becomes a response and its cookies.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/url_response.h"
#include "platform/urlsession/response_head.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  static const auto url = *foundation::URL::fromString("https://www.example.test/a/b");
  urlsession::ResponseHead head;
  while (!in.empty()) {
    size_t end = in.find('\n');
    std::string_view line = in.substr(0, end == std::string_view::npos ? in.size() : end + 1);
    in.remove_prefix(line.size());
    if (!head.feed(line)) continue;
    if (head.status < 200 || head.status > 999) std::abort();
    foundation::HTTPURLResponse response(url, head.status, std::nullopt, head.headers);
    for (const auto& cookie : foundation::HTTPCookie::cookiesWithResponseHeaderFields(head.headers, url, 1600000000))
      if (!cookie.matchesHost("www.example.test")) std::abort();
    (void)response.MIMEType();
  }
  return 0;
}
