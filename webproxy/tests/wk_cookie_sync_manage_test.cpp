#include "webproxy/wk_cookie_sync/wk_cookie_sync_manage.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "platform/dispatch/queue.h"

namespace webproxy {
namespace {

using foundation::HeaderFields;
using foundation::HTTPCookieStorage;
using foundation::HTTPURLResponse;

constexpr int64_t kNow = 1600000000;

// A main queue driven by a thread of its own, as the app's main thread would.
class CookieSyncTest : public ::testing::Test {
 protected:
  CookieSyncTest() : scope_(main_) {
    HTTPCookieStorage::sharedHTTPCookieStorage().removeAll();
    HTTPCookieStorage::sharedHTTPCookieStorage().setNowForTesting(kNow);
    webView_ = std::make_shared<webkit::WKWebView>();
    thread_ = std::thread([this] { main_.run(); });
  }
  ~CookieSyncTest() override {
    main_.stop();
    thread_.join();
    HTTPCookieStorage::sharedHTTPCookieStorage().setNowForTesting(std::nullopt);
  }

  // Returns once everything queued on the main queue before it has run.
  void flushMain() {
    std::promise<void> done;
    main_.async([&] { done.set_value(); });
    done.get_future().wait();
  }

  static HTTPURLResponse response(const char* url, const std::string& setCookie) {
    return HTTPURLResponse(*foundation::URL::fromString(url), 200, "HTTP/1.1",
                           HeaderFields{{"Set-Cookie", setCookie}});
  }

  std::vector<std::string> storedNames() {
    std::vector<std::string> names;
    for (const auto& c : HTTPCookieStorage::sharedHTTPCookieStorage().cookies())
      names.push_back(c.name() + "=" + c.value());
    return names;
  }

  bool inWebViewStore(const std::string& name) {
    for (const auto& c : webkit::WKWebsiteDataStore::defaultDataStore().httpCookieStore().allCookies())
      if (c.name() == name) return true;
    return false;
  }

  dispatch::Queue main_{"main"};
  dispatch::ScopedMainQueue scope_;
  std::shared_ptr<webkit::WKWebView> webView_;
  std::thread thread_;
};

TEST_F(CookieSyncTest, RedirectCookiesReachStorageStoreAndPage) {
  auto r = response("https://a.example/login",
                    "rs=1; Secure; Path=/, rp=2; Path=/; Expires=Wed, 09 Jun 2038 10:18:14 GMT");
  WKCookieSyncManage::didRedirectResponseForCookieSyncWithWKWebViewIsSearchFree(&r, webView_, true);
  flushMain();
  EXPECT_EQ(storedNames(), (std::vector<std::string>{"rs=1", "rp=2"}));
  EXPECT_TRUE(inWebViewStore("rs"));
  EXPECT_TRUE(inWebViewStore("rp"));
  EXPECT_EQ(webView_->evaluatedScripts(),
            std::vector<std::string>{"document.cookie='rs=1; domain=a.example; path=/; secure=true'"});
}

TEST_F(CookieSyncTest, FinalResponseSessionCookiesGoOnlyToThePage) {
  webView_->setURL(foundation::URL::fromString("http://a.example/page"));
  auto own = response("http://a.example/page", "s=1; Path=/");
  auto other = response("http://a.example/sub.js", "t=2; Path=/, p=3; Expires=Wed, 09 Jun 2038 10:18:14 GMT; Path=/");
  WKCookieSyncManage::didReceiveResponseForCookieSyncWithWKWebViewIsSearchFree(&own, webView_, false);
  WKCookieSyncManage::didReceiveResponseForCookieSyncWithWKWebViewIsSearchFree(&other, webView_, false);
  flushMain();
  EXPECT_TRUE(storedNames().empty());
  EXPECT_TRUE(inWebViewStore("p"));
  EXPECT_FALSE(inWebViewStore("t"));
  EXPECT_EQ(webView_->evaluatedScripts(),
            (std::vector<std::string>{"document.cookie='s=1; domain=a.example; path=/'",
                                      "document.cookie='t=2; domain=a.example; path=/'"}));
  // Only the page's own document keeps the cookie as a document-start script.
  ASSERT_EQ(webView_->userContentController().userScripts().size(), 1u);
  const auto& script = webView_->userContentController().userScripts()[0];
  EXPECT_EQ(script.source, "document.cookie='s=1; domain=a.example; path=/'");
  EXPECT_FALSE(script.forMainFrameOnly);
}

TEST_F(CookieSyncTest, CookieTextCannotBreakOutOfTheScript) {
  auto r = response("http://a.example/", "x=a'+alert(1)+'\\; Path=/");
  WKCookieSyncManage::didReceiveResponseForCookieSyncWithWKWebViewIsSearchFree(&r, webView_, false);
  flushMain();
  EXPECT_EQ(webView_->evaluatedScripts(),
            std::vector<std::string>{
                "document.cookie='x=a\\'+alert(1)+\\'\\\\; domain=a.example; path=/'"});
}

TEST_F(CookieSyncTest, IgnoresResponsesWithoutUsableParts) {
  foundation::URLResponse plain(foundation::URL::fromString("http://a.example/"), "text/html", 0, "");
  HTTPURLResponse noHeaders(*foundation::URL::fromString("http://a.example/"), 200, {}, std::nullopt);
  HTTPURLResponse noHost(*foundation::URL::fromString("file:///x"), 200, {},
                         HeaderFields{{"Set-Cookie", "a=1"}});
  for (const foundation::URLResponse* r :
       std::initializer_list<const foundation::URLResponse*>{&plain, &noHeaders, &noHost, nullptr})
    WKCookieSyncManage::didRedirectResponseForCookieSyncWithWKWebViewIsSearchFree(r, webView_, true);
  flushMain();
  EXPECT_TRUE(storedNames().empty());
  EXPECT_TRUE(webView_->evaluatedScripts().empty());
}

TEST_F(CookieSyncTest, ForeignDomainsAreNotSynchronised) {
  auto r = response("http://notbank.example/", "a=1; Domain=bank.example; Path=/, b=2; Path=/");
  WKCookieSyncManage::didRedirectResponseForCookieSyncWithWKWebViewIsSearchFree(&r, webView_, false);
  flushMain();
  EXPECT_EQ(storedNames(), std::vector<std::string>{"b=2"});
}

// An address takes only cookies of its own, through a redirect's Set-Cookie as through the
// page's report of a document.cookie write; no other address ever gets them.
TEST_F(CookieSyncTest, AnAddressTakesOnlyCookiesOfItsOwn) {
  const struct {
    const char* host;
    const char* domain;
    bool kept;
  } cases[] = {
      {"127.0.0.1", "0.0.1", false},
      {"127.0.0.1", ".0.0.1", false},
      {"127.0.0.1", "127.0.0.1", true},
      {"::1", "1", false},
      {"::ffff:10.0.0.1", "0.0.1", false},
  };
  auto& storage = HTTPCookieStorage::sharedHTTPCookieStorage();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.host) + " " + c.domain);
    const std::string host = std::string(c.host).find(':') == std::string::npos ? c.host : "[" + std::string(c.host) + "]";
    const std::string from = "http://" + host + "/";
    storage.removeAll();
    auto r = response(from.c_str(), std::string("r=1; Path=/; Domain=") + c.domain);
    WKCookieSyncManage::didRedirectResponseForCookieSyncWithWKWebViewIsSearchFree(&r, webView_, false);
    flushMain();
    foundation::Dictionary report;
    for (auto [k, v] : {std::pair{"name", "p"}, {"value", "2"}, {"path", "/"}, {"domain", c.domain}}) report.set(k, v);
    WKCookieSyncManage::setCookieToNAWithDic(report, c.host);
    EXPECT_EQ(storage.cookieHeaderForURL(*foundation::URL::fromString("http://10.0.0.1/")), "");
    EXPECT_EQ(storage.cookieHeaderForURL(*foundation::URL::fromString(from)), c.kept ? "r=1; p=2" : "");
    for (const auto& cookie : storage.cookies()) EXPECT_EQ(cookie.domain(), c.host) << "host-only";
  }
  storage.removeAll();
}

TEST(HandleUnstandardCookiesTest, SpacesBareCommasOnly) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"a=1,b=2", "a=1, b=2"},
      {"a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT,b=2", "a=1; Expires=Wed, 09 Jun 2021 10:18:14 GMT, b=2"},
      {"a=1,,b", "a=1,,b"},  // elements of one character or less stay as they are
      {"a=1,x", "a=1,x"},
      {"a=1", "a=1"},
  };
  for (const auto& c : cases) {
    auto out = WKCookieSyncManage::handleUnstandardCookiesWithHeaderFields({{"Set-Cookie", c.in}, {"X", "1,2"}});
    EXPECT_EQ(out["Set-Cookie"], c.out) << c.in;
    EXPECT_EQ(out["X"], "1,2");
  }
  EXPECT_TRUE(WKCookieSyncManage::handleUnstandardCookiesWithHeaderFields({}).empty());
}

struct ReportCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> fields;
  const char* frameHost;
  bool stored;
  bool secure = false;
  bool session = true;
};

std::vector<ReportCase> reportCases() {
  return {
      {"max-age wins over expires",
       {{"name", "m"}, {"value", "1"}, {"path", "/"}, {"domain", "a.example"}, {"maxAge", "60"},
        {"expires", "Wed, 09 Jun 2038 10:18:14 GMT"}},
       "a.example", true, false, false},
      {"unparsable expiry gives a secure session cookie",
       {{"name", "e"}, {"value", "1"}, {"path", "/"}, {"domain", ".a.example"}, {"secure", "true"},
        {"expires", "soon"}},
       "www.a.example", true, true, true},
      {"expiry date", {{"name", "d"}, {"value", "1"}, {"path", "/"}, {"domain", "a.example"},
        {"expires", "Wed, 09 Jun 2038 10:18:14 GMT"}}, "a.example", true, false, false},
      {"empty value is stored", {{"name", "v"}, {"value", ""}, {"path", "/"}, {"domain", "a.example"}},
       "a.example", true},
      {"empty name", {{"name", ""}, {"value", "1"}, {"path", "/"}, {"domain", "a.example"}},
       "a.example", false},
      {"empty path", {{"name", "n"}, {"value", "1"}, {"path", ""}, {"domain", "a.example"}},
       "a.example", false},
      {"empty domain", {{"name", "n"}, {"value", "1"}, {"path", "/"}, {"domain", ""}}, "a.example",
       false},
      {"another site's domain", {{"name", "n"}, {"value", "1"}, {"path", "/"}, {"domain", "bank.example"}},
       "notbank.example", false},
  };
}

TEST(SetCookieToNATest, PageReports) {
  auto& storage = HTTPCookieStorage::sharedHTTPCookieStorage();
  storage.setNowForTesting(kNow);
  for (const auto& c : reportCases()) {
    storage.removeAll();
    foundation::Dictionary report;
    report.set("type", "wksSyncToNa");
    for (const auto& [k, v] : c.fields) report.set(k, v);
    WKCookieSyncManage::setCookieToNAWithDic(report, c.frameHost);
    auto cookies = storage.cookies();
    ASSERT_EQ(cookies.size(), c.stored ? 1u : 0u) << c.name;
    if (!c.stored) continue;
    EXPECT_EQ(cookies[0].isSecure(), c.secure) << c.name;
    EXPECT_EQ(cookies[0].isSessionOnly(), c.session) << c.name;
  }
  storage.removeAll();
  foundation::Dictionary aged;
  for (auto [k, v] : {std::pair{"name", "m"}, {"value", "1"}, {"path", "/"}, {"domain", "a.example"},
                      {"maxAge", "60"}})
    aged.set(k, v);
  WKCookieSyncManage::setCookieToNAWithDic(aged, "a.example");
  ASSERT_EQ(storage.cookies().size(), 1u);
  EXPECT_EQ(storage.cookies()[0].version(), 1);
  EXPECT_EQ(storage.cookies()[0].expiresDate(), kNow + 60);
  // A parent domain reaches the frame's host and its siblings; the host itself stays host-only.
  storage.removeAll();
  foundation::Dictionary parent;
  for (auto [k, v] : {std::pair{"name", "p"}, {"value", "1"}, {"path", "/"}, {"domain", "h.example"}})
    parent.set(k, v);
  WKCookieSyncManage::setCookieToNAWithDic(parent, "www.h.example");
  EXPECT_EQ(storage.cookieHeaderForURL(*foundation::URL::fromString("http://www.h.example/")), "p=1");
  EXPECT_EQ(storage.cookieHeaderForURL(*foundation::URL::fromString("http://img.h.example/")), "p=1");
  storage.removeAll();
  parent.set("domain", "www.h.example");
  WKCookieSyncManage::setCookieToNAWithDic(parent, "www.h.example");
  EXPECT_EQ(storage.cookieHeaderForURL(*foundation::URL::fromString("http://www.h.example/")), "p=1");
  EXPECT_EQ(storage.cookieHeaderForURL(*foundation::URL::fromString("http://a.www.h.example/")), "");
  storage.removeAll();
  storage.setNowForTesting(std::nullopt);
}

}  // namespace
}  // namespace webproxy
