#include "objstore/http.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "objstore/client.h"
#include "objstore/ret_code.h"
#include "objstore/stream.h"

namespace tarvo::obx::cppsdk {
namespace {

TEST(HttpResponseTest, StatusLines) {
  struct Case {
    const char* line;
    int32_t result;
    int32_t status;
    const char* reason;
  };
  const Case cases[] = {{"HTTP/1.1 200 OK", 0, 200, "OK"},
                        {"HTTP/1.1 404 Not Found", 0, 404, "Not Found"},
                        {"HTTP/2 200 ", 0, 200, ""},
                        {"HTTP/1.1 200", RET_SERVICE_ERROR, 0, ""},
                        {"HTTP/1.1 2x0 OK", RET_SERVICE_ERROR, 0, ""},
                        {"HTTP/1.1 +200 OK", 0, 200, "OK"},
                        {"HTTP/1.1 1000 Unusual", 0, 1000, "Unusual"},
                        {"HTTP/1.1 2147483647 Last", 0, 2147483647, "Last"},
                        // Past 32 bits, or negative (which would count as a success).
                        {"HTTP/1.1 2147483648 Wide", RET_SERVICE_ERROR, 0, ""},
                        {"HTTP/1.1 -20 OK", RET_SERVICE_ERROR, 0, ""}};
  for (const Case& c : cases) {
    HttpResponse response;
    EXPECT_EQ(response.parse_status_line(c.line), c.result) << c.line;
    EXPECT_EQ(response.status_code, c.status) << c.line;
    EXPECT_EQ(response.reason_phrase, c.reason) << c.line;
  }
}

TEST(HttpResponseTest, HeaderLinesKeepColonsInValues) {
  HttpResponse response;
  EXPECT_EQ(response.write_header("HTTP/1.1 200 OK"), 0);
  EXPECT_EQ(response.write_header("Date:  Tue, 14 Nov 2023 22:13:20 GMT "), 0);
  EXPECT_EQ(response.write_header("X-VKC-Meta-A: one"), 0);
  EXPECT_EQ(response.write_header("X-VKC-Meta-A: two"), 0);
  EXPECT_EQ(response.write_header(""), 0);
  EXPECT_EQ(response.header("date"), "Tue, 14 Nov 2023 22:13:20 GMT");
  EXPECT_EQ(response.header("x-vkc-meta-a"), "two") << "a repeated name keeps its last value";
  EXPECT_EQ(response.write_header("no colon here"), RET_SERVICE_ERROR);
}

TEST(HttpResponseTest, InterimAnswersStartOverAtTheNextStatusLine) {
  HttpResponse response;
  EXPECT_EQ(response.write_header("HTTP/1.1 100 Continue"), 0);
  EXPECT_EQ(response.write_header("HTTP/1.1 200 Connection established"), 0);
  EXPECT_EQ(response.write_header("Proxy-Agent: x"), 0);
  EXPECT_EQ(response.write_header("HTTP/1.1 206 Partial Content"), 0);
  EXPECT_EQ(response.write_header("Content-Range: bytes 0-1/2"), 0);
  EXPECT_EQ(response.status_code, 206);
  EXPECT_EQ(response.header("proxy-agent"), "") << "the proxy's headers belong to its answer";
  EXPECT_EQ(response.header("content-range"), "bytes 0-1/2");
}

TEST(HttpResponseTest, BodiesGoToTheStreamOrTheErrorBody) {
  std::string sink;
  StringOutputStream stream(&sink);
  HttpResponse ok;
  ok.output_stream = &stream;
  ok.write_header("HTTP/1.1 200 OK");
  EXPECT_EQ(ok.write_body("abc", 3), 3);
  EXPECT_EQ(sink, "abc");

  HttpResponse failed;
  failed.output_stream = &stream;
  failed.write_header("HTTP/1.1 404 Not Found");
  EXPECT_EQ(failed.write_body("{}", 2), 2);
  EXPECT_EQ(sink, "abc") << "an error body never reaches the caller's stream";
  std::string chunk(256 * 1024, 'x');
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(failed.write_body(chunk.data(), int64_t(chunk.size())), int64_t(chunk.size()));
  EXPECT_EQ(failed.error_body, "{}" + std::string(8 * chunk.size(), 'x')) << "all of it is kept";
}

TEST(HttpResponseTest, RangedReadsNeedAMatchingPartialAnswer) {
  struct Case {
    int64_t first, last;
    const char* status_line;
    const char* content_range;
    bool accepted;
  };
  const Case cases[] = {
      {100, 199, "HTTP/1.1 206 Partial Content", "bytes 100-199/1000", true},
      {100, 199, "HTTP/1.1 206 Partial Content", "bytes 100-150/151", true},
      {100, 199, "HTTP/1.1 200 OK", "", false},
      {100, 199, "HTTP/1.1 206 Partial Content", "bytes 0-99/1000", false},
      {100, 199, "HTTP/1.1 206 Partial Content", "bytes 100-299/1000", false},
      {100, -1, "HTTP/1.1 206 Partial Content", "bytes 100-999/1000", true},
      {-1, 50, "HTTP/1.1 206 Partial Content", "bytes 950-999/1000", true},
      {-1, 50, "HTTP/1.1 206 Partial Content", "bytes 900-999/1000", false},
  };
  for (const Case& c : cases) {
    std::string sink;
    StringOutputStream stream(&sink);
    HttpResponse response;
    response.output_stream = &stream;
    response.expect_range(c.first, c.last);
    response.write_header(c.status_line);
    if (*c.content_range) response.write_header(std::string("Content-Range: ") + c.content_range);
    int64_t n = response.write_body("0123456789", 10);
    EXPECT_EQ(n == 10, c.accepted) << c.status_line << " " << c.content_range;
    EXPECT_EQ(sink.empty(), !c.accepted) << c.content_range;
  }
  // No more than the range holds reaches the stream.
  std::string sink;
  StringOutputStream stream(&sink);
  HttpResponse response;
  response.output_stream = &stream;
  response.expect_range(0, 4);
  response.write_header("HTTP/1.1 206 Partial Content");
  response.write_header("Content-Range: bytes 0-4/10");
  EXPECT_EQ(response.write_body("012", 3), 3);
  EXPECT_EQ(response.write_body("345", 3), 0);
  EXPECT_EQ(sink, "012");
  EXPECT_TRUE(response.range_refused());
}

TEST(HttpRequestTest, UrlsAndHeaderLines) {
  HttpRequest request;
  request.protocol = "http";
  request.host = "127.0.0.1:9";
  request.uri = "/b/k y";
  request.add_parameter("uploads", std::string());
  request.add_parameter("partNumber", int64_t(7));
  request.add_parameter("uploadId", "a/b=");
  EXPECT_EQ(request.generate_url(),
            "http://127.0.0.1:9/b/k%20y?partNumber=7&uploadId=a%2Fb%3D&uploads");
  request.method = HTTP_DELETE;
  EXPECT_EQ(request.to_string().substr(0, 7), "DELETE ");
  request.append_header("Empty", "");
  request.append_header("Size", int64_t(-5));
  request.finish_header_list();
  std::vector<std::string> lines;
  for (curl_slist* item = request.header_list(); item != nullptr; item = item->next)
    lines.push_back(item->data);
  EXPECT_EQ(lines, (std::vector<std::string>{"Empty;", "Size:-5", "Expect:"}));
}

TEST(HttpRequestTest, EndpointAndBucketAddressing) {
  struct Case {
    const char* endpoint;
    bool has_bucket;
    bool allow_host;
    const char* bucket;
    const char* protocol;
    const char* host;
    bool in_host;
  };
  const Case cases[] = {
      {"https://cn-east-1.obx.tarvoapi.com/ignored", false, true, "bk1", "https",
       "bk1.cn-east-1.obx.tarvoapi.com", true},
      {"bk1.cn-east-1.obx.tarvoapi.com", false, true, "bk1", "https",
       "bk1.cn-east-1.obx.tarvoapi.com", true},
      {"http://127.0.0.1:8080/x", false, true, "bk1", "http", "127.0.0.1:8080", false},
      {"http://cn-east-1.obx.tarvoapi.com", false, false, "bk1", "http",
       "cn-east-1.obx.tarvoapi.com", false},
      {"http://cn-east-1.obx.tarvoapi.com", false, true, "", "http", "cn-east-1.obx.tarvoapi.com",
       false},
      {"http://my.cdn.example", true, true, "bk1", "http", "my.cdn.example", true},
  };
  for (const Case& c : cases) {
    ClientOptions options;
    options.endpoint_has_bucket = c.has_bucket;
    options.allow_bucket_in_host = c.allow_host;
    HttpRequest request;
    EXPECT_EQ(request.set_endpoint(c.endpoint, options, c.bucket), c.in_host) << c.endpoint;
    EXPECT_EQ(request.protocol, c.protocol) << c.endpoint;
    EXPECT_EQ(request.host, c.host) << c.endpoint;
  }
  EXPECT_EQ(ClientOptions().endpoint.substr(0, 8), "https://")
      << "credentials go over TLS by default";
}

TEST(HttpReactorTest, AWaitWithNothingRunningLastsTheDefaultTimeOut) {
  HttpReactor reactor;
  auto start = std::chrono::steady_clock::now();
  reactor.wait();
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_EQ(reactor.perform(), nullptr);
}

}  // namespace
}  // namespace tarvo::obx::cppsdk
