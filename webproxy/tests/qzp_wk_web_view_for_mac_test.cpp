// The shared library as a host links it: the proxied web view and the page
// script that lies beside the library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base64/base64.h"
#include "platform/webkit/engine_driver.h"
#include "webproxy/base_wk_web_view/qzp_base_wk_web_view.h"
#include "webproxy/tests/proxy_test_support.h"

namespace webproxy {
namespace {

// The URL sessions of the library and their delegate queues live as long as
// the process; their threads still end before the process does, so that
// nothing of theirs is left for the leak check. Registered before any of them
// exists, this runs after every exit handler of the libraries and fails the
// run when a thread besides the main one still runs.
void failWhenAWorkerOutlivesExit() {
  std::string others;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    if (task.path().filename() == std::to_string(::getpid())) continue;
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    others += " " + task.path().filename().string() + " (" + name + ")";
  }
  if (others.empty()) return;
  std::fprintf(stderr, "threads still run at exit:%s\n", others.c_str());
  std::fflush(stderr);
  _exit(1);
}
const bool kChecksAtExit = std::atexit(failWhenAWorkerOutlivesExit) == 0;

TEST(QZPWKWebViewForMacTest, LoadsThroughTheLibraryWithItsOwnPageScript) {
  ASSERT_TRUE(kChecksAtExit);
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
