/*
 * Checks how a response is rewritten before it reaches the web view, and how its HTTP version is
 * read. The rewrite turns HEIC types into JPEG and fills in a missing Content-Type from the MIME
 * type and encoding, while status, URL and version stay the same. The version is read through a
 * function looked up by name in a shared registry, so the last test replaces that entry and has to
 * put it back.
 */
#include <gtest/gtest.h>

#include "platform/foundation/private_functions.h"
#include "webproxy/wk_net_handle/qzp_wk_url_se_scheme_handler.h"

namespace webproxy {
namespace {

using foundation::HeaderFields;
using foundation::HTTPURLResponse;

// The expected value is the complete header set, so a field too many fails a case just as a
// missing one does.
struct RebuildCase {
  const char* name;
  HeaderFields headers;
  std::optional<std::string> mime, encoding;  // as the session sniffed them
  HeaderFields expected;
};

// HEIC is matched without its parameters, and "; q=1" disappears with it. An empty type counts as
// missing. A lower-case key counts as present, but the JPEG type is written under "Content-Type",
// so the old key stays beside it.
std::vector<RebuildCase> rebuildCases() {
  return {
      {"heic becomes jpeg", {{"Content-Type", "image/heic"}}, {}, {},
       {{"Content-Type", "image/jpeg"}}},
      {"heic with parameters", {{"Content-Type", "image/heic; q=1"}, {"X", "1"}}, {}, {},
       {{"Content-Type", "image/jpeg"}, {"X", "1"}}},
      {"missing type rebuilt with charset", {{"X", "1"}}, "text/html", "utf-8",
       {{"Content-Type", "text/html; charset=utf-8"}, {"X", "1"}}},
      {"empty type rebuilt", {{"Content-Type", ""}}, "text/plain", "",
       {{"Content-Type", "text/plain"}}},
      {"present type kept", {{"Content-Type", "text/css"}}, {}, {}, {{"Content-Type", "text/css"}}},
      {"lower-case heic gets a second key", {{"content-type", "image/heic"}}, {}, {},
       {{"content-type", "image/heic"}, {"Content-Type", "image/jpeg"}}},
      {"lower-case type kept alone", {{"content-type", "text/css"}}, {}, {},
       {{"content-type", "text/css"}}},
      {"no MIME type, nothing added", {{"X", "1"}}, "", "", {{"X", "1"}}},
  };
}

TEST(SchemeHandlerResponseTest, RebuildsContentTypes) {
  for (const auto& c : rebuildCases()) {
    // Status 203 is used because a rewrite that fell back to 200 would otherwise go unnoticed.
    HTTPURLResponse in(*foundation::URL::fromString("http://h/x"), 203, "HTTP/1.1", c.headers,
                       c.mime, c.encoding);
    auto out = QZPWKURLSESchemeHandler::reConfigurationResponse(&in);
    const auto* http = dynamic_cast<const HTTPURLResponse*>(out.get());
    ASSERT_TRUE(http) << c.name;
    EXPECT_EQ(*http->allHeaderFields(), c.expected) << c.name;
    EXPECT_EQ(http->statusCode(), 203);
    EXPECT_EQ(http->url()->absoluteString(), "http://h/x");
    EXPECT_EQ(http->httpVersion(), std::optional<std::string>("HTTP/1.1"));  // the version it arrived in
  }
}

TEST(SchemeHandlerResponseTest, ContentTypeFromMimeAndEncoding) {
  auto url = foundation::URL::fromString("http://h/");
  struct Case {
    const char* mime;
    const char* enc;
    std::optional<std::string> expected;
  };
  // The "; " appears only when both parts are there, and with neither the result is no value
  // instead of an empty string.
  const Case cases[] = {{"text/html", "utf-8", "text/html; charset=utf-8"},
                        {"text/html", "", "text/html"},
                        {"", "utf-8", "charset=utf-8"},
                        {"", "", std::nullopt}};
  for (const auto& c : cases)
    EXPECT_EQ(QZPWKURLSESchemeHandler::getContentTypeFromResponse(
                  foundation::URLResponse(url, c.mime, 5, c.enc)),
              c.expected);
}

TEST(SchemeHandlerResponseTest, PlainResponsesAndTheVersionEntryPoint) {
  foundation::URLResponse plain(foundation::URL::fromString("data:,x"), "text/plain", 1, "ascii");
  auto out = QZPWKURLSESchemeHandler::reConfigurationResponse(&plain);
  EXPECT_EQ(dynamic_cast<const HTTPURLResponse*>(out.get()), nullptr);
  EXPECT_EQ(out->MIMEType(), "text/plain");
  EXPECT_EQ(out->expectedContentLength(), 1);
  EXPECT_EQ(out->textEncodingName(), "ascii");
  EXPECT_EQ(QZPWKURLSESchemeHandler::reConfigurationResponse(nullptr), nullptr);

  HTTPURLResponse http(*foundation::URL::fromString("http://h/"), 200, "HTTP/2", HeaderFields{});
  // The lambda captures nothing, so it converts to a plain function pointer that can be registered
  // like the platform's own entry.
  HTTPVersionFunction fn = [](const HTTPURLResponse& r) {
    return r.httpVersion() ? r.httpVersion()->c_str() : nullptr;
  };
  // Kept so that the registry can be restored below, since it outlives this test.
  void* platformEntry = foundation::lookupPrivateFunction(QZPWKURLSESchemeHandler::wkGetHttpResponse());
  foundation::registerPrivateFunction(QZPWKURLSESchemeHandler::wkGetHttpResponse(),
                                      reinterpret_cast<void*>(fn));
  EXPECT_EQ(QZPWKURLSESchemeHandler::getHTTPVersion(http), std::string("HTTP/2"));
  // With no function registered the version must come back as absent, and the null entry must not
  // be called.
  foundation::registerPrivateFunction(QZPWKURLSESchemeHandler::wkGetHttpResponse(), nullptr);
  EXPECT_EQ(QZPWKURLSESchemeHandler::getHTTPVersion(http), std::nullopt);
  foundation::registerPrivateFunction(QZPWKURLSESchemeHandler::wkGetHttpResponse(), platformEntry);
  EXPECT_NE(platformEntry, nullptr);  // the platform has the entry point
  EXPECT_EQ(QZPWKURLSESchemeHandler::getHTTPVersion(http), std::string("HTTP/2"));
  EXPECT_FALSE(QZPWKURLSESchemeHandler::wkGetHttpResponse().empty());
}

}  // namespace
}  // namespace webproxy
