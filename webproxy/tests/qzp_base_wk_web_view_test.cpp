// The proxied web view: the class set-up, the handler it chooses, and a POST
// from the page to the server through it.
#include "webproxy/base_wk_web_view/qzp_base_wk_web_view.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/foundation/process_info.h"
#include "platform/webkit/engine_driver.h"
#include "webproxy/request_session/vqa_net_handle_url_session_demux.h"
#include "webproxy/tests/proxy_test_support.h"
#include "webproxy/wk_net_handle/qzp_wk_js_message_manager.h"
#include "webproxy/wk_net_handle/qzp_wk_url_scheme_handler.h"

namespace webproxy {
namespace {

namespace rt = foundation::runtime;
using foundation::Dictionary;
using foundation::URL;
using foundation::URLRequest;
using foundation::Value;
using test::server;

std::string answer(const char* cls, const std::string& scheme) {
  auto v = rt::objc_msgSend(*rt::objc_getClass(cls), "handlesURLScheme:", {Value(scheme)}, true);
  return v ? (v->boolValue() ? "YES" : "NO") : "<none>";
}

class ProxiedWebViewTest : public ::testing::Test {
 protected:
  ProxiedWebViewTest() { server(); }
  ~ProxiedWebViewTest() override { foundation::setOperatingSystemVersion({13, 0, 0}); }
  std::shared_ptr<QZPBASEWKWebView> make(webkit::WKWebViewConfiguration& config, const ProtocolClassArray& classes) {
    std::shared_ptr<QZPBASEWKWebView> view;
    main_.sync([&] {
      view = QZPBASEWKWebView::initWithFrameConfigurationForNetHandleUrlProtocolClassArray({0, 0, 800, 600}, config, classes);
    });
    return view;
  }
  test::ScriptBundle bundle_;
  test::MainThread main_;
};

TEST_F(ProxiedWebViewTest, ClassSetUpReleasesHttpAndHttpsOnly) {
  // An engine class with the setting the set-up turns off.
  static std::vector<bool> settings;
  rt::Class& engine = rt::objc_registerClass(QZPBASEWKWebView::getWebView(), nullptr);
  rt::class_addMethod(
      engine, "setUsesNetworkProcessSchemeHandling:",
      [](const rt::Class&, const foundation::List& a) {
        settings.push_back(a[0].boolValue());
        return Value();
      },
      "v@:@", true);
  // ctest gives each test a process of its own; run together, another test may have set up first.
  const bool fresh = webkit::WKWebView::handlesURLScheme("https");
  QZPBASEWKWebView::initialize();
  QZPBASEWKWebView::initialize();
  if (fresh) EXPECT_EQ(settings, std::vector<bool>{false});
  struct Case {
    const char* scheme;
    const char* answer;
  };
  for (const char* cls : {"WKWebView", "QZPBASEWKWebView"}) {
    for (const Case& c : {Case{"http", "NO"}, {"https", "NO"}, {"about", "YES"}, {"file", "YES"}, {"HTTP", "NO"},
                          {"data", "YES"}, {"velacord", "NO"}})
      EXPECT_EQ(answer(cls, c.scheme), c.answer) << cls << " " << c.scheme;
  }
  EXPECT_FALSE(webkit::WKWebView::handlesURLScheme("http"));
  EXPECT_TRUE(webkit::WKWebView::handlesURLScheme("about"));
}

TEST_F(ProxiedWebViewTest, TheEngineMayAskFromAnyThread) {
  QZPBASEWKWebView::initialize();
  std::atomic<int> wrong{0};
  std::vector<std::thread> askers;
  for (int t = 0; t < 4; ++t)
    askers.emplace_back([&] {
      for (int i = 0; i < 200; ++i)
        if (webkit::WKWebView::handlesURLScheme("https") || !webkit::WKWebView::handlesURLScheme("about") ||
            answer("QZPBASEWKWebView", "http") != "NO")
          ++wrong;
    });
  for (auto& a : askers) a.join();
  EXPECT_EQ(wrong, 0);
}

TEST_F(ProxiedWebViewTest, AnEmptyClassListGivesAPlainWebView) {
  webkit::WKWebViewConfiguration config;
  auto view = make(config, {});
  ASSERT_TRUE(view);
  EXPECT_FALSE(view->configuration().urlSchemeHandlerForURLScheme("http"));
  EXPECT_TRUE(view->userContentController().userScripts().empty());
  EXPECT_FALSE(view->userContentController().hasScriptMessageHandler("HSWebProxyBridge"));
  EXPECT_FALSE(webkit::WKWebView::handlesURLScheme("https"));  // the set-up ran all the same
}

TEST_F(ProxiedWebViewTest, TheSystemVersionChoosesTheHandler) {
  struct Case {
    foundation::OperatingSystemVersion version;
    bool newer;
  };
  for (const Case& c : {Case{{10, 14, 6}, false}, Case{{10, 15, 0}, true}, Case{{13, 0, 0}, true}}) {
    SCOPED_TRACE(std::to_string(c.version.majorVersion) + "." + std::to_string(c.version.minorVersion));
    foundation::setOperatingSystemVersion(c.version);
    webkit::WKWebViewConfiguration config;
    auto view = make(config, {test::HostProtocol::shared()});
    auto http = view->configuration().urlSchemeHandlerForURLScheme("http");
    ASSERT_TRUE(http);
    EXPECT_EQ(http, view->configuration().urlSchemeHandlerForURLScheme("https"));
    EXPECT_EQ(std::dynamic_pointer_cast<QZPWKURLSESchemeHandler>(http) != nullptr, c.newer);
    EXPECT_EQ(std::dynamic_pointer_cast<QZPWKURLSchemeHandler>(http) != nullptr, !c.newer);
    auto base = std::dynamic_pointer_cast<QZPWKSchemeHandlerBase>(http);
    EXPECT_EQ(base->webView(), view);
    EXPECT_TRUE(view->userContentController().hasScriptMessageHandler("HSWebProxyBridge"));
    EXPECT_FALSE(view->userContentController().userScripts().empty());
  }
}

TEST_F(ProxiedWebViewTest, ARegistrationThatRaisesIsSwallowed) {
  class Other : public webkit::WKURLSchemeHandler {
    void webViewStartURLSchemeTask(webkit::WKWebView&, std::shared_ptr<webkit::WKURLSchemeTask>) override {}
    void webViewStopURLSchemeTask(webkit::WKWebView&, std::shared_ptr<webkit::WKURLSchemeTask>) override {}
  };
  QZPBASEWKWebView::initialize();
  webkit::WKWebViewConfiguration config;
  auto other = std::make_shared<Other>();
  config.setURLSchemeHandlerForURLScheme(other, "http");
  auto view = make(config, {test::HostProtocol::shared()});
  ASSERT_TRUE(view);
  EXPECT_EQ(view->configuration().urlSchemeHandlerForURLScheme("http"), other);
  EXPECT_FALSE(view->configuration().urlSchemeHandlerForURLScheme("https"));  // not attempted
  EXPECT_FALSE(view->userContentController().hasScriptMessageHandler("HSWebProxyBridge"));
}

TEST_F(ProxiedWebViewTest, APagePostReachesTheServerThroughTheHostProtocols) {
  webkit::WKWebViewConfiguration config;
  auto view = make(config, {test::HostProtocol::shared()});
  webkit::WKEngineDriver driver(view);
  std::string page = server().http("/page?name=form.html");
  std::string url = server().http("/echo?through=webview");
  Dictionary body;
  body.set("url", url);
  body.set("enctype", "application/x-www-form-urlencoded");
  Dictionary fields;
  fields.set("q", "1");
  body.set("data", Value(fields));
  body.set("cookie", "pc=3");
  ASSERT_TRUE(driver.postMessage("HSWebProxyBridge", Value(body), page));
  URLRequest request(URL::fromString(url));
  request.setHTTPMethod("POST");
  auto task = driver.startTask(request);
  ASSERT_TRUE(task && task->waitEnded());
  ASSERT_TRUE(task->finished());
  auto echo = test::echoed(task->data());
  EXPECT_EQ(test::bodyOf(echo), "q=1");
  EXPECT_EQ(echo["cookie"], "pc=3");
  EXPECT_TRUE(test::HostProtocol::shared()->saw(url));

  // A second web view with other classes shares the first one's session.
  webkit::WKWebViewConfiguration second;
  auto other = make(second, {std::make_shared<test::HostProtocol>()});
  auto otherTask = webkit::WKEngineDriver(other).startTask(URLRequest(URL::fromString(server().http("/echo?second"))));
  ASSERT_TRUE(otherTask && otherTask->waitEnded());
  EXPECT_TRUE(test::HostProtocol::shared()->saw(server().http("/echo?second")));
}

}  // namespace
}  // namespace webproxy
