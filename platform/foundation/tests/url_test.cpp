/*
 * Parses sample texts with URL::fromString and compares each part, then feeds it texts that must
 * be refused. Every accepted text must also come back unchanged from absoluteString.
 */
#include "platform/foundation/url.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

TEST(UrlTest, SplitsTheParts) {
  struct Case {
    const char* text;
    const char* scheme;
    const char* host;
    std::optional<uint16_t> port;
    const char* path;
    const char* query;
  };
  // User information is dropped from the host and its letter case is kept. Without "//" everything
  // after the scheme's colon, up to a query or fragment, is the path.
  const Case cases[] = {
      {"http://127.0.0.1:8080/a/b?x=1#f", "http", "127.0.0.1", 8080, "/a/b", "x=1"},
      {"https://User@Example.com", "https", "Example.com", std::nullopt, "/", ""},
      {"http://[::1]:9/p", "http", "::1", 9, "/p", ""},
      {"file:///tmp/x", "file", "", std::nullopt, "/tmp/x", ""},
      {"blob:name=a&data=b", "blob", "", std::nullopt, "name=a&data=b", ""},
      {"about:blank", "about", "", std::nullopt, "blank", ""},
  };
  for (const auto& c : cases) {
    auto url = URL::fromString(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->absoluteString(), c.text);
    EXPECT_EQ(url->scheme(), c.scheme) << c.text;
    EXPECT_EQ(url->host(), c.host) << c.text;
    EXPECT_EQ(url->port(), c.port) << c.text;
    EXPECT_EQ(url->path(), c.path) << c.text;
    EXPECT_EQ(url->query(), c.query) << c.text;
  }
}

TEST(UrlTest, RefusesWhatNoUrlHolds) {
  // A scheme must start with a letter, a port must be all digits and at most 65535, and an opening
  // bracket needs its closing one.
  for (const char* text : {"", "noscheme", ":x", "1http://a", "http://a b", "http://a:99999/",
                           "http://a:1x/", "http://[::1/", "http://\xe4/"})
    EXPECT_FALSE(URL::fromString(text)) << text;
}

}  // namespace
}  // namespace foundation
