#include "webproxy/wk_net_handle/qzp_web_proxy_bridge.h"

#include <gtest/gtest.h>

#include "platform/foundation/ns_exception.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <unistd.h>

#include "platform/base64/base64.h"
#include "platform/channels/testing/allocation_limit.h"
#include "platform/foundation/http_cookie.h"
#include "platform/foundation/process_info.h"
#include "webproxy/wk_net_handle/qzp_wk_js_message_manager.h"
#include "webproxy/wk_net_handle/qzp_wk_post_data_manager.h"
#include "webproxy/wk_net_handle/qzp_wk_web_view_js_update_tool.h"

namespace webproxy {
namespace {

using foundation::Bytes;
using foundation::Dictionary;
using foundation::List;
using foundation::URLRequest;
using foundation::Value;

Value dict(std::initializer_list<std::pair<const char*, Value>> entries) {
  Dictionary d;
  for (const auto& [k, v] : entries) d.set(k, v);
  return Value(d);
}

class DummyHandler : public webkit::WKURLSchemeHandler {
 public:
  void webViewStartURLSchemeTask(webkit::WKWebView&, std::shared_ptr<webkit::WKURLSchemeTask>) override {}
  void webViewStopURLSchemeTask(webkit::WKWebView&, std::shared_ptr<webkit::WKURLSchemeTask>) override {}
};

// The web view keeps http and https for itself until its scheme answer is
// changed, as the proxied web view's class set-up does.
// Until it ends, the web view's scheme question answers NO for http and https,
// so that a configuration may take handlers for them; then the answer it had
// before comes back, for the next test in the process.
class ReleasedHttpSchemes {
 public:
  ReleasedHttpSchemes()
      : method_(foundation::runtime::class_getClassMethod(webkit::WKWebView::runtimeClass(),
                                                          "handlesURLScheme:")),
        before_(method_->imp) {
    foundation::runtime::method_setImplementation(
        *method_, [](const foundation::runtime::Class&, const foundation::List& a) {
          const std::string* s = a.empty() ? nullptr : a[0].text();
          return Value(s && *s != "http" && *s != "https" && (*s == "file" || *s == "about"));
        });
  }
  ~ReleasedHttpSchemes() { foundation::runtime::method_setImplementation(*method_, before_); }

 private:
  std::shared_ptr<foundation::runtime::Method> method_;
  foundation::runtime::IMP before_;
};

// A bundle folder with both script kinds.
class ScriptBundle {
 public:
  explicit ScriptBundle(const std::string& tag) {
    dir_ = std::filesystem::temp_directory_path() /
           ("webproxy_bundle_" + tag + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "WKHandleResources.bundle");
    write(dir_ / "WKHandleResources.bundle" / "VQAWKSchemeJavascript.js", "window.kind2=1;");
    write(dir_ / "WKHandleResources.bundle" / "VQAWKLSSchemeJavascript.js", "window.kind1=1;");
  }
  ~ScriptBundle() { std::filesystem::remove_all(dir_); }
  std::string path() const { return dir_.string(); }
  static void write(const std::filesystem::path& p, const std::string& script) {
    std::ofstream(p, std::ios::binary) << velacord::base64::encode(script) << "\n";
  }

 private:
  std::filesystem::path dir_;
};

class BridgeTest : public ::testing::Test {
 protected:
  BridgeTest() {
    QZPWKPostDataManager::sharedInstance().resetForTesting();
    QZPWKWebViewJSUpdateTool::sharedInstance().resetForTesting();
  }
  ~BridgeTest() override {
    QZPWKPostDataManager::sharedInstance().resetForTesting();
    QZPWKWebViewJSUpdateTool::sharedInstance().resetForTesting();
  }

  void post(const std::string& name, Value body, const char* frame = "http://h/page") {
    webkit::WKScriptMessage m{name, std::move(body), {true, foundation::URL::fromString(frame)}};
    bridge_.userContentControllerDidReceiveScriptMessage(controller_, m);
  }

  URLRequest startPost(const char* url) {
    URLRequest r(foundation::URL::fromString(url));
    r.setHTTPMethod("POST");
    QZPWKPostDataManager::sharedInstance().buildPostRequestBodyForRequest(r);
    return r;
  }

  QZPWebProxyBridge bridge_;
  webkit::WKUserContentController controller_;
};

TEST_F(BridgeTest, FilesEncodedBodiesByDecodedUrl) {
  post("HSWebProxyBridge", dict({{"url", "http%3A%2F%2Fh%2Fform"},
                                 {"enctype", "application/x-www-form-urlencoded"},
                                 {"data", dict({{"a", "1"}, {"b", "2"}})},
                                 {"requestType", 2},
                                 {"cookie", "k=v"}}));
  auto r = startPost("http://h/form");
  EXPECT_EQ(r.HTTPBody(), std::string("a=1&b=2"));
  EXPECT_EQ(*r.valueForHTTPHeaderField("Cookie"), "k=v");
  EXPECT_EQ(*r.valueForHTTPHeaderField("Content-Type"), "application/x-www-form-urlencoded");
}

// A body may come from a frame of any site (a form posted across sites), but the Cookie head
// only from a frame of the request's own site: same scheme and registrable domain.
TEST_F(BridgeTest, OnlyAFrameOfTheRequestsSiteGivesItsCookie) {
  const struct {
    const char* frame;  // nullptr: a message without a frame request
    const char* target;
    bool cookie;
  } cases[] = {
      {"https://evil.example/page", "https://bank.example/transfer", false},
      {"https://bank.example.evil.example/", "https://bank.example/transfer", false},
      {"http://bank.example/page", "https://bank.example/transfer", false},
      {"https://evil.github.io/", "https://bank.github.io/transfer", false},
      {"http://10.0.0.1/", "http://127.0.0.1/transfer", false},
      {nullptr, "https://bank.example/transfer", false},
      {"https://bank.example/page", "https://bank.example/transfer", true},
      {"https://www.BANK.example:8443/", "https://bank.example/transfer", true},
      {"https://a.bank.co.uk/", "https://b.bank.co.uk/transfer", true},
      {"http://127.0.0.1:1/", "http://127.0.0.1:2/transfer", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.frame ? c.frame : "no frame") + " for " + c.target);
    QZPWKPostDataManager::sharedInstance().resetForTesting();
    Value body = dict({{"url", c.target}, {"enctype", "text/plain"}, {"data", "amount=1"}, {"cookie", "SID=attacker-fixed"}});
    webkit::WKScriptMessage m{"HSWebProxyBridge", std::move(body), {true, c.frame ? foundation::URL::fromString(c.frame) : std::nullopt}};
    bridge_.userContentControllerDidReceiveScriptMessage(controller_, m);
    URLRequest r(foundation::URL::fromString(c.target));
    r.setHTTPMethod("POST");
    r.setValueForHTTPHeaderField("SID=own", "Cookie");
    QZPWKPostDataManager::sharedInstance().buildPostRequestBodyForRequest(r);
    EXPECT_EQ(r.HTTPBody(), std::string("amount=1")) << "the body is taken either way";
    EXPECT_EQ(*r.valueForHTTPHeaderField("Cookie"), c.cookie ? "SID=own; SID=attacker-fixed" : "SID=own");
  }
}

// The user part of an address may hide a host behind an escaped "/", "#" or
// "?": decoded, the text names the frame's own site, while the request goes to
// the host after the "@". Its Cookie head stays the request's own.
TEST_F(BridgeTest, AnAddressesUserPartGivesNoCookieToTheHostAfterIt) {
  const auto encodeAll = [](const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
      out += '%';
      out += "0123456789ABCDEF"[c >> 4];
      out += "0123456789ABCDEF"[c & 15];
    }
    return out;
  };
  const struct {
    std::string posted;  // the url of the page's body message
    std::string target;  // the request that follows it
  } cases[] = {
      {"https://evil.example%2F@bank.example/transfer", "https://evil.example%2F@bank.example/transfer"},
      {"https://evil.example%23@bank.example/transfer", "https://evil.example%23@bank.example/transfer"},
      {"https://evil.example%3F@bank.example/transfer", "https://evil.example%3F@bank.example/transfer"},
      {"https://evil.example/@bank.example/transfer", "https://evil.example%2F@bank.example/transfer"},
      {encodeAll("https://evil.example%2F@bank.example/transfer"),
       "https://evil.example%2F@bank.example/transfer"},
      {encodeAll("https://evil.example/@bank.example/transfer"),
       "https://evil.example%2F@bank.example/transfer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.posted + " then " + c.target);
    const auto target = foundation::URL::fromString(c.target);
    ASSERT_TRUE(target);
    ASSERT_EQ(target->host(), "bank.example");
    QZPWKPostDataManager::sharedInstance().resetForTesting();
    Value body = dict({{"url", c.posted}, {"enctype", "text/plain"}, {"data", "amount=1"},
                       {"cookie", "SID=attacker-fixed"}});
    webkit::WKScriptMessage m{"HSWebProxyBridge", std::move(body),
                              {true, foundation::URL::fromString("https://evil.example/page")}};
    bridge_.userContentControllerDidReceiveScriptMessage(controller_, m);
    URLRequest r(target);
    r.setHTTPMethod("POST");
    r.setValueForHTTPHeaderField("SID=own", "Cookie");
    QZPWKPostDataManager::sharedInstance().buildPostRequestBodyForRequest(r);
    EXPECT_EQ(*r.valueForHTTPHeaderField("Cookie"), "SID=own");
  }
}

TEST_F(BridgeTest, ErrorsAndStatusNamesFileNothing) {
  post("HSWebProxyBridge", dict({{"url", "http://h/e"}, {"error", "lost"}, {"data", "a=1"}}));
  post("VQAWKWebViewNoBodyRequest", dict({{"url", "http://h/e"}, {"data", "a=1"}}));
  post("VQAWkWebViewJsRunError", dict({{"url", "http://h/e"}, {"data", "a=1"}}));
  post("SomethingElse", dict({{"url", "http://h/e"}, {"data", "a=1"}}));
  post("HSWebProxyBridge", Value("not a dictionary"));
  EXPECT_FALSE(startPost("http://h/e").HTTPBody());
}

TEST_F(BridgeTest, SlicesJoinAndTheClosingMessageDescribesTheBody) {
  const char* url = "http://h/up";
  for (const char* piece : {"YWJj", "ZGVm", "Z2hp"})
    post("HSWebProxyBridge", dict({{"url", url}, {"slice", true}, {"requestDataComplete", false},
                                   {"data", piece}}));
  post("HSWebProxyBridge", dict({{"url", url}, {"slice", true}, {"requestDataComplete", true},
                                 {"blob", "1"}, {"data", "ignored"}}));
  EXPECT_EQ(startPost(url).HTTPBody(), std::string("abcdefghi"));
}

TEST_F(BridgeTest, MultipartRecordCarriesBoundaryAndLength) {
  post("HSWebProxyBridge", dict({{"url", "http://h/m"}, {"enctype", "multipart/form-data"},
                                 {"data", List{Value("q=1")}}}));
  auto r = startPost("http://h/m");
  const std::string type = *r.valueForHTTPHeaderField("Content-Type");
  ASSERT_EQ(type.rfind("multipart/form-data; boundary=----WebKitFormBoundary", 0), 0u);
  std::string boundary = type.substr(type.find('=') + 1);
  std::string expected = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"q\"\r\n\r\n1\r\n--" +
                         boundary + "--\r\n";
  EXPECT_EQ(r.HTTPBody(), expected);
  EXPECT_EQ(*r.valueForHTTPHeaderField("Content-Length"), std::to_string(expected.size()));

  post("HSWebProxyBridge", dict({{"url", "http://h/m2"}, {"enctype", "multipart/form-data"},
                                 {"data", "not a list"}}));
  auto empty = startPost("http://h/m2");
  EXPECT_FALSE(empty.HTTPBody());
  EXPECT_EQ(*empty.valueForHTTPHeaderField("Content-Length"), "0");
}

TEST_F(BridgeTest, DelayedBodyReleasesTheWaitingTask) {
  const char* url = "http://h/late";
  post("HSWebProxyBridge", dict({{"url", url}, {"delay", "true"}}));
  URLRequest r(foundation::URL::fromString(url));
  r.setHTTPMethod("POST");
  std::promise<std::string> body;
  ASSERT_TRUE(QZPWKPostDataManager::sharedInstance().isDelayRestart(r, [&] {
    auto copy = r;
    QZPWKPostDataManager::sharedInstance().buildPostRequestBodyForRequest(copy);
    body.set_value(copy.HTTPBody().value_or(""));
  }));
  post("HSWebProxyBridge", dict({{"url", url}, {"enctype", "text/plain"}, {"data", List{Value("a"), Value("b")}}}));
  auto f = body.get_future();
  ASSERT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(f.get(), "a\r\nb");
}

// A message memory cannot hold fails alone, and the next one goes through. An announcement that
// cannot be kept fails the request it announces, which would otherwise go out without its body;
// a cookie report that cannot be copied, where the message arrives or on the queue that sets
// it, sets nothing.
TEST_F(BridgeTest, AMessageTooLargeToHoldFailsAloneAndTheNextGoesThrough) {
  auto& store = QZPWKPostDataManager::sharedInstance();
  const std::string big(4 << 20, 'b');
  const char* url = "http://h/late";
  const webkit::WKScriptMessage announcement{"HSWebProxyBridge",
                                             dict({{"url", url}, {"delay", true}, {"data", big}}),
                                             {true, foundation::URL::fromString("http://h/page")}};
  {
    channels::testing::ScopedAllocationLimit limit(1 << 20);
    bridge_.userContentControllerDidReceiveScriptMessage(controller_, announcement);
    EXPECT_GT(limit.refused(), 0u);
  }
  URLRequest r(foundation::URL::fromString(url));
  r.setHTTPMethod("POST");
  EXPECT_FALSE(store.isDelayRestart(r, [] {})) << "nothing waits for it";
  EXPECT_TRUE(store.takeLostBodyForRequest(r)) << "its request fails";
  post("HSWebProxyBridge", dict({{"url", url}, {"delay", true}}));
  std::promise<std::string> body;
  ASSERT_TRUE(store.isDelayRestart(r, [&] {
    auto copy = r;
    store.buildPostRequestBodyForRequest(copy);
    body.set_value(copy.HTTPBody().value_or(""));
  }));
  post("HSWebProxyBridge", dict({{"url", url}, {"enctype", "text/plain"}, {"data", "a=1"}}));
  auto f = body.get_future();
  ASSERT_EQ(f.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(f.get(), "a=1");

  auto& storage = foundation::HTTPCookieStorage::sharedHTTPCookieStorage();
  storage.removeAll();
  const auto report = [](const char* name, const std::string& value) {
    return dict({{"type", "wksSyncToNa"},
                 {"name", name},
                 {"value", value},
                 {"path", "/"},
                 {"domain", "www.evil.com"}});
  };
  const webkit::WKScriptMessage cookie{"VQAWKWebViewSyncCookieProtocol",
                                       report("big", big),
                                       {true, foundation::URL::fromString("http://www.evil.com/")}};
  const Value queued = report("big", big);
  {
    channels::testing::ScopedAllocationLimit limit(1 << 20);
    bridge_.userContentControllerDidReceiveScriptMessage(controller_, cookie);
    EXPECT_GT(limit.refused(), 0u);
    const size_t before = limit.refused();
    bridge_.handleCookieScriptMessage(*queued.dictionary(), "www.evil.com");
    EXPECT_GT(limit.refused(), before);
  }
  post("VQAWKWebViewSyncCookieProtocol", report("small", "1"), "http://www.evil.com/");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (storage.cookies().empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const auto cookies = storage.cookies();
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].name(), "small");
  storage.removeAll();
}

TEST_F(BridgeTest, RegistrationNeedsTheHttpsHandlerAndSkipsHeldNames) {
  ScriptBundle bundle("reg");
  QZPWKWebViewJSUpdateTool::sharedInstance().setBundleDirectory(bundle.path());

  webkit::WKWebView plain;
  QZPWKJSMessageManager::registerJSHandlerInWithUserContentController(plain, plain.userContentController());
  EXPECT_EQ(messageHandleNameArr(plain), nullptr);
  EXPECT_TRUE(plain.userContentController().userScripts().empty());

  webkit::WKWebViewConfiguration config;
  EXPECT_THROW(config.setURLSchemeHandlerForURLScheme(std::make_shared<DummyHandler>(), "http"), foundation::NSException);
  const ReleasedHttpSchemes released;
  config.setURLSchemeHandlerForURLScheme(std::make_shared<DummyHandler>(), "http");
  config.setURLSchemeHandlerForURLScheme(std::make_shared<DummyHandler>(), "https");
  webkit::WKWebView first(config), second(config);
  auto& controller = *config.userContentController();
  QZPWKJSMessageManager::registerJSHandlerInWithUserContentController(first, controller);
  EXPECT_NO_THROW(QZPWKJSMessageManager::registerJSHandlerInWithUserContentController(second, controller));
  auto names = messageHandleNameArr(first);
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, std::vector<std::string>(std::begin(kProxyMessageNames), std::end(kProxyMessageNames)));
  ASSERT_FALSE(controller.userScripts().empty());
  EXPECT_EQ(controller.userScripts()[0].source, "window.kind2=1;");
  EXPECT_FALSE(controller.userScripts()[0].forMainFrameOnly);

  QZPWKJSMessageManager::removeJSHandlerInWithUserContentController(first, controller);
  for (const char* name : kProxyMessageNames) EXPECT_FALSE(controller.hasScriptMessageHandler(name));
  EXPECT_EQ(messageHandleNameArr(first)->size(), 7u);  // the list stays
}

class RecordingManager : public QZPWKWebViewJSUpdateProtocol {
 public:
  void setProductId(const std::string& v) override { calls.push_back("product " + v); }
  void setChannelId(const std::string& v) override { calls.push_back("channel " + v); }
  void setProductName(const std::string& v) override { calls.push_back("name " + v); }
  std::optional<std::string> apsPackageFilePathByPackageId(const std::string& id) override {
    calls.push_back("path " + id);
    return packageDir;
  }
  std::vector<std::string> calls;
  std::optional<std::string> packageDir;
};

TEST_F(BridgeTest, ScriptLoaderPrefersThePackageAndCaches) {
  ScriptBundle bundle("pkg");
  auto& tool = QZPWKWebViewJSUpdateTool::sharedInstance();
  tool.setBundleDirectory(bundle.path());
  auto pkg = std::filesystem::path(bundle.path()) / "package";
  std::filesystem::create_directories(pkg);
  auto manager = std::make_shared<RecordingManager>();
  manager->packageDir = pkg.string();
  tool.updateWKHookJSFileUpdateManager(Value(), manager);
  tool.updateWKHookJSFileUpdateManager(Value(), std::make_shared<RecordingManager>());
  EXPECT_EQ(manager->calls, (std::vector<std::string>{"product 1", "channel 37", "name wk_post_hook"}));
  EXPECT_EQ(tool.getCurrentApsPackageVersionByWebCorePackageType(2), "");

  // An empty package file falls back to the bundle.
  std::ofstream(pkg / "VQAWKSchemeJavascript.js") << "";
  EXPECT_EQ(tool.getDecryptJSContent(2), std::string("window.kind2=1;"));
  tool.resetForTesting();
  tool.setBundleDirectory(bundle.path());
  tool.setUpdateManager(manager);
  ScriptBundle::write(pkg / "VQAWKSchemeJavascript.js", "window.fromPackage=1;");
  EXPECT_EQ(tool.getDecryptJSContent(2), std::string("window.fromPackage=1;"));
  EXPECT_EQ(tool.getDecryptJSContent(1), std::string("window.fromPackage=1;"));  // cached
}

// A manager that answers an empty directory has no package: the script comes
// from the bundle, never from a file of that name in the working directory.
TEST_F(BridgeTest, ScriptLoaderTakesAnEmptyPackageDirectoryForNone) {
  ScriptBundle bundle("nopkg");
  auto& tool = QZPWKWebViewJSUpdateTool::sharedInstance();
  tool.setBundleDirectory(bundle.path());
  auto cwd = std::filesystem::path(bundle.path()) / "cwd";
  std::filesystem::create_directories(cwd);
  ScriptBundle::write(cwd / "VQAWKSchemeJavascript.js", "window.fromWorkingDirectory=1;");
  auto manager = std::make_shared<RecordingManager>();
  manager->packageDir = "";
  tool.setUpdateManager(manager);
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(cwd);
  const auto script = tool.getDecryptJSContent(2);
  std::filesystem::current_path(before);
  EXPECT_EQ(script, std::string("window.kind2=1;"));
}

TEST_F(BridgeTest, ScriptLoaderGivesNothingForBadFilesAndDoesNotRetry) {
  ScriptBundle bundle("bad");
  std::ofstream(std::filesystem::path(bundle.path()) / "WKHandleResources.bundle" / "VQAWKSchemeJavascript.js")
      << "not base64!";
  auto& tool = QZPWKWebViewJSUpdateTool::sharedInstance();
  tool.setBundleDirectory(bundle.path());
  EXPECT_EQ(tool.getDecryptJSContent(2), std::nullopt);
  ScriptBundle::write(std::filesystem::path(bundle.path()) / "WKHandleResources.bundle" / "VQAWKSchemeJavascript.js", "x");
  EXPECT_EQ(tool.getDecryptJSContent(2), std::nullopt);
  EXPECT_EQ(QZPWKWebViewJSUpdateTool::fileNameForKind(1), "VQAWKLSSchemeJavascript.js");
  EXPECT_EQ(QZPWKWebViewJSUpdateTool::fileNameForKind(5), "");
  EXPECT_EQ(tool.getWebCoreAPSPackageNameByWebCoreType(0), std::string("wk_post_hook"));
  EXPECT_EQ(tool.getWebCoreAPSPackageNameByWebCoreType(3), std::nullopt);
}

// The page's script reports every document.cookie write, those its engine refused too; the
// report must meet the rules a response's Set-Cookie meets (RFC 6265 5.3 with the public suffix
// list), or a page could give every site under a public suffix a cookie of its own.
TEST(BridgeCookieReportTest, APublicSuffixIsNoDomainForAReportedCookie) {
  struct Case {
    const char* frameHost;
    const char* domain;
    const char* otherSite;  // a site under the suffix that must not get the cookie
  };
  const Case refused[] = {
      {"evil.com", "com", "https://bank.com/"},
      {"evil.com", ".com", "https://bank.com/"},
      {"evil.com", "COM", "https://bank.com/"},
      {"evil.co.uk", "co.uk", "https://bank.co.uk/"},
      {"evil.github.io", "github.io", "https://bank.github.io/"},
      {"www.evil.ck", "evil.ck", "https://bank.evil.ck/"},  // "*.ck": every name under ck is a suffix
      {"evil.\xe5\x85\xac\xe5\x8f\xb8.cn", "\xe5\x85\xac\xe5\x8f\xb8.cn", nullptr},  // 公司.cn in UTF-8
      {"evil.xn--55qx5d.cn", "xn--55qx5d.cn", "https://bank.xn--55qx5d.cn/"},  // and in punycode
      {"evil.com.", "com.", "https://bank.com./"},
  };
  auto& storage = foundation::HTTPCookieStorage::sharedHTTPCookieStorage();
  const auto report = [](const char* domain) {
    // As the page's script builds it for "sid=1; domain=...".
    Dictionary d;
    d.set("type", "wksSyncToNa");
    d.set("name", "sid");
    d.set("value", "1");
    d.set("path", "/");
    d.set("domain", domain);
    return d;
  };
  for (const Case& c : refused) {
    storage.removeAll();
    QZPWebProxyBridge().handleCookieScriptMessage(report(c.domain), c.frameHost);
    EXPECT_TRUE(storage.cookies().empty()) << c.frameHost << " " << c.domain;
    if (c.otherSite)
      EXPECT_EQ(storage.cookieHeaderForURL(*foundation::URL::fromString(c.otherSite)), "") << c.domain;
  }

  // The same rules admit what they admit from a response: a registrable domain above the host,
  // the host itself, a suffix's exception ("!city.kawasaki.jp"), and a site that is a public
  // suffix naming itself, which keeps the cookie to itself.
  const struct {
    const char* frameHost;
    const char* domain;
    const char* stored;
  } kept[] = {
      {"www.evil.com", "evil.com", ".evil.com"},
      {"www.evil.com", ".EVIL.com", ".evil.com"},
      {"evil.com", "evil.com", "evil.com"},
      {"www.city.kawasaki.jp", "city.kawasaki.jp", ".city.kawasaki.jp"},
      {"github.io", "github.io", "github.io"},
  };
  for (const auto& c : kept) {
    storage.removeAll();
    QZPWebProxyBridge().handleCookieScriptMessage(report(c.domain), c.frameHost);
    const auto cookies = storage.cookies();
    ASSERT_EQ(cookies.size(), 1u) << c.frameHost << " " << c.domain;
    EXPECT_EQ(cookies[0].domain(), c.stored) << c.frameHost << " " << c.domain;
  }
  storage.removeAll();
}

}  // namespace
}  // namespace webproxy
