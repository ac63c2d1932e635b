// The shared library as a host links it: the proxied web view and the page
// script that lies beside the library.
#include <gtest/gtest.h>

#include "platform/base64/base64.h"
#include "platform/webkit/engine_driver.h"
#include "webproxy/base_wk_web_view/qzp_base_wk_web_view.h"
#include "webproxy/tests/proxy_test_support.h"

namespace webproxy {
namespace {

TEST(QZPWKWebViewForMacTest, LoadsThroughTheLibraryWithItsOwnPageScript) {
  auto& server = test::server();
  test::MainThread main;
  webkit::WKWebViewConfiguration config;
  std::shared_ptr<QZPBASEWKWebView> view;
  main.sync([&] {
    view = QZPBASEWKWebView::initWithFrameConfigurationForNetHandleUrlProtocolClassArray(
        {0, 0, 100, 100}, config, {test::HostProtocol::shared()});
  });
  ASSERT_TRUE(view);
  const auto& scripts = view->userContentController().userScripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NE(scripts[0].source.find("HSWebProxyBridge"), std::string::npos);
  EXPECT_NE(scripts[0].source.find("window.__vqaPageHook"), std::string::npos);

  std::string url = server.http("/echo?library=1");
  foundation::Dictionary body;
  body.set("url", url);
  body.set("blob", "1");
  body.set("data", velacord::base64::encode(std::string("\x00\x01raw", 5)));
  webkit::WKEngineDriver driver(view);
  ASSERT_TRUE(driver.postMessage("HSWebProxyBridge", foundation::Value(body), server.http("/page")));
  foundation::URLRequest request(foundation::URL::fromString(url));
  request.setHTTPMethod("POST");
  auto task = driver.startTask(request);
  ASSERT_TRUE(task && task->waitEnded());
  EXPECT_EQ(test::bodyOf(test::echoed(task->data())), std::string("\x00\x01raw", 5));
}

}  // namespace
}  // namespace webproxy
