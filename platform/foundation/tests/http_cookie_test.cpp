#include "platform/foundation/http_cookie.h"

#include <gtest/gtest.h>

namespace foundation {
namespace {

constexpr int64_t kNow = 1600000000;

URL url(const char* text) { return *URL::fromString(text); }

std::vector<HTTPCookie> parse(const std::string& field, const char* where) {
  return HTTPCookie::cookiesWithResponseHeaderFields({{"Set-Cookie", field}}, url(where), kNow);
}

TEST(HTTPCookieTest, ParsesAttributes) {
  auto cookies = parse("sid=abc; Path=/app; Domain=.Example.com; Secure; HttpOnly",
                       "https://www.example.com/app/x");
  ASSERT_EQ(cookies.size(), 1u);
  const auto& c = cookies[0];
  EXPECT_EQ(c.name(), "sid");
  EXPECT_EQ(c.value(), "abc");
  EXPECT_EQ(c.domain(), ".example.com");
  EXPECT_EQ(c.path(), "/app");
  EXPECT_TRUE(c.isSecure());
  EXPECT_TRUE(c.isHTTPOnly());
  EXPECT_TRUE(c.isSessionOnly());

  auto hostOnly = parse("a=1", "http://Host.example/dir/page");
  ASSERT_EQ(hostOnly.size(), 1u);
  EXPECT_EQ(hostOnly[0].domain(), "host.example");
  EXPECT_EQ(hostOnly[0].path(), "/dir");

  auto aged = parse("a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT; Max-Age=60", "http://h/");
  ASSERT_EQ(aged.size(), 1u);
  EXPECT_EQ(aged[0].expiresDate(), kNow + 60);  // Max-Age wins
}

TEST(HTTPCookieTest, SplitsJoinedFieldsOnlyBeforeANameValue) {
  struct Case {
    const char* field;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"a=1, b=2", {"a", "b"}},
      {"a=1,b=2", {"a"}},  // a bare comma stays in the value
      {"a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT, b=2; Path=/", {"a", "b"}},
      {"a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT", {"a"}},
      {"a=1, , b=2", {"a", "b"}},
      {"novalue, b=2", {"b"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> names;
    for (const auto& cookie : parse(c.field, "http://h/")) names.push_back(cookie.name());
    EXPECT_EQ(names, c.names) << c.field;
  }
  auto kept = parse("a=1,b=2", "http://h/");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].value(), "1,b=2");
}

TEST(HTTPCookieTest, DropsDomainsThatDoNotCoverTheHost) {
  EXPECT_TRUE(parse("a=1; Domain=bank.example", "http://notbank.example/").empty());
  EXPECT_TRUE(parse("a=1; Domain=other.example", "http://www.bank.example/").empty());
  EXPECT_EQ(parse("a=1; Domain=bank.example", "http://www.bank.example/").size(), 1u);
  EXPECT_EQ(parse("a=1; Domain=bank.example", "http://bank.example/").size(), 1u);
}

TEST(HTTPCookieTest, RefusesPublicSuffixDomains) {
  struct Case {
    const char* field;
    const char* where;
    const char* domain;  // nullptr: refused
  };
  const Case cases[] = {
      {"a=1; Domain=com", "http://www.example.com/", nullptr},
      {"a=1; Domain=.COM", "http://www.example.com/", nullptr},
      {"a=1; Domain=co.uk", "http://shop.example.co.uk/", nullptr},
      {"a=1; Domain=uk", "http://shop.example.co.uk/", nullptr},
      {"a=1; Domain=example.co.uk", "http://shop.example.co.uk/", ".example.co.uk"},
      {"a=1; Domain=example.com", "http://www.example.com/", ".example.com"},
      {"a=1; Domain=github.io", "http://evil.github.io/", nullptr},
      {"a=1; Domain=evil.ck", "http://www.evil.ck/", nullptr},  // "*.ck"
      {"a=1; Domain=city.kawasaki.jp", "http://www.city.kawasaki.jp/", ".city.kawasaki.jp"},  // "!city.kawasaki.jp"
      {"a=1; Domain=xn--55qx5d.cn", "http://evil.xn--55qx5d.cn/", nullptr},
      {"a=1; Domain=com.", "http://evil.com./", nullptr},
      // A suffix that is the host itself keeps the cookie for that host only.
      {"a=1; Domain=co.uk", "http://co.uk/", "co.uk"},
  };
  for (const auto& c : cases) {
    auto cookies = parse(c.field, c.where);
    if (!c.domain) {
      EXPECT_TRUE(cookies.empty()) << c.field << " from " << c.where;
      continue;
    }
    ASSERT_EQ(cookies.size(), 1u) << c.field << " from " << c.where;
    EXPECT_EQ(cookies[0].domain(), c.domain) << c.field;
  }
  HTTPCookieStorage storage;
  storage.setNowForTesting(kNow);
  for (const auto& c : parse("a=1; Domain=co.uk", "http://shop.example.co.uk/")) storage.setCookie(c);
  EXPECT_EQ(storage.cookieHeaderForURL(url("http://other.co.uk/")), "");
}

// RFC 6265 5.1.3: only a host name matches a domain by its suffix. A host that is an address
// keeps its cookies to itself, whether it sets them (Set-Cookie, or the domain a page names)
// or a stored domain cookie is matched against it.
TEST(HTTPCookieTest, AnIPAddressHostTakesOnlyHostOnlyCookies) {
  const struct {
    const char* from;
    const char* domainAttribute;
    const char* stored;  // nullptr: refused
    const char* other;   // an address that must not get the cookie
  } cases[] = {
      {"http://127.0.0.1/", "0.0.1", nullptr, "http://10.0.0.1/"},
      {"http://127.0.0.1/", ".0.0.1", nullptr, "http://10.0.0.1/"},
      {"http://127.0.0.1/", "0.1", nullptr, "http://10.0.0.1/"},
      {"http://127.0.0.1/", "1", nullptr, "http://10.0.0.1/"},
      {"http://127.0.0.1/", "127.0.0.1", "127.0.0.1", "http://1.127.0.0.1/"},
      {"http://127.0.0.1/", ".127.0.0.1", "127.0.0.1", "http://1.127.0.0.1/"},
      {"http://127.0.0.1/", "", "127.0.0.1", "http://10.0.0.1/"},
      {"http://127.1/", "1", nullptr, "http://10.1/"},
      {"http://[::1]/", "::1", "::1", "http://[::2]/"},
      {"http://[::1]/", "1", nullptr, "http://[::2]/"},
      {"http://[2001:db8::1]/", "db8::1", nullptr, "http://[2001:db9::1]/"},
      {"http://[::ffff:10.0.0.1]/", "0.0.1", nullptr, "http://10.0.0.1/"},
      {"http://[::ffff:10.0.0.1]/", "::ffff:10.0.0.1", "::ffff:10.0.0.1", "http://10.0.0.1/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " Domain=" + c.domainAttribute);
    const URL from = url(c.from);
    const auto domain = cookieDomainForHost(from.host(), c.domainAttribute);
    EXPECT_EQ(domain.has_value(), c.stored != nullptr);
    if (domain && c.stored) EXPECT_EQ(*domain, c.stored);
    const std::string field = std::string("a=1; Path=/") + (*c.domainAttribute ? std::string("; Domain=") + c.domainAttribute : "");
    const auto cookies = parse(field, c.from);
    ASSERT_EQ(cookies.size(), c.stored ? 1u : 0u);
    HTTPCookieStorage storage;
    storage.setNowForTesting(kNow);
    for (const auto& cookie : cookies) storage.setCookie(cookie);
    EXPECT_EQ(storage.cookieHeaderForURL(url(c.other)), "");
    if (c.stored) {
      EXPECT_EQ(cookies[0].domain(), c.stored);
      EXPECT_EQ(storage.cookieHeaderForURL(from), "a=1");
    }
  }
  // A domain cookie already stored under a dotted address reaches only that address.
  HTTPCookieProperties p;
  p.name = "a";
  p.value = "1";
  p.path = "/";
  HTTPCookieStorage storage;
  storage.setNowForTesting(kNow);
  for (const char* domain : {".0.0.1", ".127.0.0.1"}) {
    p.domain = domain;
    storage.setCookie(*HTTPCookie::cookieWithProperties(p, kNow));
  }
  EXPECT_EQ(storage.cookieHeaderForURL(url("http://10.0.0.1/")), "");
  EXPECT_EQ(storage.cookieHeaderForURL(url("http://127.0.0.1/")), "a=1");
  EXPECT_FALSE(domainMatches("10.0.0.1", "0.0.1"));
  EXPECT_FALSE(domainMatches("::ffff:10.0.0.1", "0.0.1"));
  EXPECT_FALSE(domainMatches("1.0x7f", "0x7f"));
  EXPECT_TRUE(domainMatches("10.0.0.1", "10.0.0.1"));
  EXPECT_TRUE(domainMatches("www.0x7f.example", "0x7f.example")) << "a name with a number inside";
}

// Whatever builds a cookie from properties, no domain cookie of a public suffix comes out.
TEST(HTTPCookieTest, DeclinesADomainCookieOfAPublicSuffix) {
  const struct {
    const char* domain;
    bool built;
  } cases[] = {{".com", false},         {".COM", false},         {".co.uk", false},
               {".github.io", false},   {".evil.ck", false},     {".xn--55qx5d.cn", false},
               {".com.", false},        {".", false},            {".example.com", true},
               {".city.kawasaki.jp", true}, {"com", true},       {"example.com", true}};
  for (const auto& c : cases) {
    HTTPCookieProperties p;
    p.name = "n";
    p.value = "1";
    p.domain = c.domain;
    p.path = "/";
    EXPECT_EQ(HTTPCookie::cookieWithProperties(p, kNow).has_value(), c.built) << c.domain;
  }
}

TEST(HTTPCookieTest, DeclinesPropertiesThatCannotTravel) {
  HTTPCookieProperties p;
  p.name = "n";
  p.value = "";
  p.domain = "h";
  p.path = "/";
  EXPECT_TRUE(HTTPCookie::cookieWithProperties(p, kNow));
  for (const char* bad : {"", "a=b", "a;b", "a b", "a\r\n"}) {
    auto q = p;
    q.name = bad;
    EXPECT_FALSE(HTTPCookie::cookieWithProperties(q, kNow)) << bad;
  }
  auto q = p;
  q.value = "x\r\nSet-Cookie: y";
  EXPECT_FALSE(HTTPCookie::cookieWithProperties(q, kNow));
  q = p;
  q.path.reset();
  EXPECT_FALSE(HTTPCookie::cookieWithProperties(q, kNow));
  q = p;
  q.maximumAge = "120";
  q.version = "1";
  auto aged = HTTPCookie::cookieWithProperties(q, kNow);
  ASSERT_TRUE(aged);
  EXPECT_EQ(aged->expiresDate(), kNow + 120);
  EXPECT_EQ(aged->version(), 1);
}

TEST(HTTPCookieStorageTest, StoresReplacesAndSelects) {
  HTTPCookieStorage storage;
  storage.setNowForTesting(kNow);
  for (const auto& c : parse("a=1; Path=/, s=2; Secure; Path=/", "https://www.example.com/"))
    storage.setCookie(c);
  for (const auto& c : parse("d=3; Domain=example.com; Path=/deep", "http://example.com/"))
    storage.setCookie(c);
  EXPECT_EQ(storage.cookieHeaderForURL(url("https://www.example.com/")), "a=1; s=2");
  EXPECT_EQ(storage.cookieHeaderForURL(url("http://www.example.com/")), "a=1");
  EXPECT_EQ(storage.cookieHeaderForURL(url("http://www.example.com/deep/x")), "d=3; a=1");
  EXPECT_EQ(storage.cookieHeaderForURL(url("http://www.example.com/deeper")), "a=1");
  EXPECT_EQ(storage.cookieHeaderForURL(url("http://notexample.com/deep")), "");

  for (const auto& c : parse("a=9; Path=/", "https://www.example.com/")) storage.setCookie(c);
  EXPECT_EQ(storage.cookieHeaderForURL(url("http://www.example.com/")), "a=9");
  for (const auto& c : parse("a=; Max-Age=0; Path=/", "https://www.example.com/"))
    storage.setCookie(c);
  EXPECT_EQ(storage.cookieHeaderForURL(url("http://www.example.com/")), "");
  storage.setNowForTesting(kNow + 10);
  for (const auto& c : parse("t=1; Max-Age=5; Path=/", "http://h/")) storage.setCookie(c);
  storage.setNowForTesting(kNow + 16);
  EXPECT_EQ(storage.cookieHeaderForURL(url("http://h/")), "");
}

}  // namespace
}  // namespace foundation
