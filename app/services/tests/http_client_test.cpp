#include "app/services/http_client.h"

#include <memory>
#include <string>

#include "app/services/tests/http_fixture.h"

namespace {

class HttpClientTest : public HttpServicesTest {};

// A body is kept whole up to the bound; one byte more fails the request with its own error
// instead of a truncated answer, whether the length was announced or streamed in pieces.
TEST_F(HttpClientTest, BodiesAreKeptWholeUpToTheBoundAndRefusedPastIt) {
  constexpr size_t kMax = HttpClient::kMaxBodyBytes;
  static_assert(kMax == 32u * 1024 * 1024);
  struct Case {
    const char* name;
    size_t size;
    bool chunked;
    bool kept;
  };
  const Case cases[] = {
      {"at the bound", kMax, false, true},
      {"one byte past it", kMax + 1, false, false},
      {"streamed at the bound", kMax, true, true},
      {"streamed past it", kMax + 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.route("/big", [&c](auto ex) {
      const std::string body(c.size, 'b');
      if (!c.chunked) {
        ex->respond(200, body, {{"Content-Type", "application/octet-stream"}});
        return;
      }
      ex->begin(200, {{"Content-Type", "application/octet-stream"}});
      constexpr size_t kPiece = 1 << 20;
      for (size_t at = 0; at < body.size(); at += kPiece) ex->writePiece(body.substr(at, kPiece));
      ex->end();
    });
    HttpClient client(0);
    HttpRequestOptions options;
    options.url = server.baseUrl() + "/big";
    auto future = start(client.request(std::move(options)));
    ASSERT_TRUE(settle(future, 30000));
    if (c.kept) {
      ASSERT_FALSE(future.hasError());
      const HttpResponse response = future.get();
      EXPECT_EQ(response.statusCode, 200);
      EXPECT_EQ(response.body.size(), c.size);
      EXPECT_EQ(response.body.find_first_not_of('b'), std::string::npos);
      continue;
    }
    const auto error = errorOf<HttpClientError>(future);
    ASSERT_TRUE(error) << "a body past the bound was answered";
    EXPECT_EQ(error->type, HttpErrorType::other);
    EXPECT_EQ(error->message, "body larger than 33554432 bytes");
    EXPECT_FALSE(error->response);
    EXPECT_TRUE(std::dynamic_pointer_cast<const HttpBodyTooLargeError>(error->cause));
    EXPECT_TRUE(until([&] { return client.inFlight() == 0; }));
  }
}

}  // namespace
