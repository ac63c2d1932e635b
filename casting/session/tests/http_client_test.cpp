/*
 * Checks address parsing, the building of one fixed request, and sending, both for a refused
 * address and for a large reply. The two sending tests give HttpClient a queue and a callback,
 * then run that queue themselves, because the result is delivered through it. The callbacks write
 * to local variables by reference, so the queue has to be run before those locals are read.
 */
#include "casting/session/http_client.h"

#include <gtest/gtest.h>

#include "casting/test_tools/http/scripted_http_server.h"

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

TEST(MVMutableURLRequestTest, TheMonitoringReportsRequest) {
  // The method passed in is "GET", yet the request must come out as "POST" with its body kept. The
  // timeout goes in as seconds and is stored in milliseconds, 20 becoming 20000.
  const auto r = MVMutableURLRequest::requestWithURL("http://g.example/Monitor3rd", 20, "GET",
                                                     {'{', '}'});
  EXPECT_EQ(r.url, "http://g.example/Monitor3rd");
  EXPECT_EQ(r.timeout, dispatch::Millis(20000));
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.headers, (std::vector<std::pair<std::string, std::string>>{
                           {"accept", "*/*"},
                           {"connection", "Keep-Alive"},
                           {"user-agent", "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1;SV1)"}}));
  EXPECT_EQ(r.body, (std::vector<uint8_t>{'{', '}'}));
}

TEST(HttpClientTest, RefusedAddressCompletesWithAnError) {
  dispatch::VirtualClock clock;
  dispatch::Queue q("q", &clock);
  bool done = false;
  std::string error;
  HttpClient::send(
      "GET", "ftp://x", {}, {}, dispatch::Millis(1000),
      [&](std::optional<HttpResponse> r, std::string e) {
        // Becomes true only when the callback runs without a response, so a callback that never
        // ran and an unexpected reply both fail the check below.
        done = !r;
        error = e;
      },
      &q);
  q.drain();
  EXPECT_TRUE(done);
  EXPECT_EQ(error, "invalid address");
}

TEST(HttpClientTest, AReplyOfAnySizeArrivesWhole) {
  dispatch::VirtualClock clock;
  dispatch::Queue q("q", &clock);
  testing::ScriptedHttpServer server(q);
  ASSERT_TRUE(server.listen());
  const std::string body(3 << 20, 'r');  // 3 MiB
  server.route("/big", [&](const testing::ScriptedHttpRequest&) {
    return testing::ScriptedHttpReply{200, body, "text/plain"};
  });
  std::optional<HttpResponse> reply;
  // A start value that stands for "not called yet", since a successful reply may bring an empty
  // error text. The wait below ends once the callback overwrites it.
  std::string error = "pending";
  HttpClient::send(
      "GET", "http://127.0.0.1:" + std::to_string(server.port()) + "/big", {}, {},
      dispatch::Millis(5000),
      [&](std::optional<HttpResponse> r, std::string e) {
        reply = std::move(r);
        error = e;
      },
      &q);
  ASSERT_TRUE(q.runUntil([&] { return error != "pending"; }, dispatch::Millis(20000)));
  ASSERT_TRUE(reply) << error;
  EXPECT_EQ(reply->status, 200);
  // Compares lengths, 3 << 20 = 3145728 bytes, and not the contents.
  EXPECT_EQ(reply->body.size(), body.size());
}

}  // namespace
}  // namespace casting
