#include "casting/session/http_client.h"

#include <gtest/gtest.h>

namespace casting {
namespace {

TEST(HttpUrlTest, ParsesPlainHttpAddressesOnly) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    uint16_t port;
    const char* target;
  } cases[] = {
      {"http://127.0.0.1:9/conn?v=2.1&s=x", true, "127.0.0.1", 9, "/conn?v=2.1&s=x"},
      {"http://report.example", true, "report.example", 80, "/"},
      {"http://h?a=1", true, "h", 80, "/?a=1"},
      {"https://h/x", false, "", 0, ""},
      {"http://:80/x", false, "", 0, ""},
      {"http://h:99999/", false, "", 0, ""},
      {"http://h:8x/", false, "", 0, ""},
      {"http://h/a b", false, "", 0, ""},
      {"http://h/a\r\nX: y", false, "", 0, ""},
  };
  for (auto& c : cases) {
    auto u = HttpUrl::parse(c.url);
    ASSERT_EQ(u.has_value(), c.ok) << c.url;
    if (!c.ok) continue;
    EXPECT_EQ(u->host, c.host);
    EXPECT_EQ(u->port, c.port);
    EXPECT_EQ(u->target, c.target);
  }
}

TEST(HttpClientTest, RefusedAddressCompletesWithAnError) {
  dispatch::VirtualClock clock;
  dispatch::Queue q("q", &clock);
  bool done = false;
  std::string error;
  HttpClient::send("GET", "ftp://x", {}, {}, dispatch::Millis(1000),
                   [&](std::optional<HttpResponse> r, std::string e) {
                     done = !r;
                     error = e;
                   },
                   &q);
  q.drain();
  EXPECT_TRUE(done);
  EXPECT_EQ(error, "invalid address");
}

}  // namespace
}  // namespace casting
