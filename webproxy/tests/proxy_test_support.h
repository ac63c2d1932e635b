#pragma once
// What the handler and web view tests share: a main queue on a thread of its
// own, the loopback server with its CA trusted by the default session
// configuration, a page-script bundle, and a host protocol that notes every
// request and answers one path itself.
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "platform/dispatch/queue.h"
#include "platform/foundation/run_loop.h"
#include "platform/urlsession/url_session.h"
#include "platform/base64/base64.h"
#include "webproxy/test_tools/proxy_server_fixture.h"
#include "webproxy/wk_net_handle/qzp_wk_post_data_manager.h"
#include "webproxy/wk_net_handle/qzp_wk_web_view_js_update_tool.h"

namespace webproxy::test {

class HostProtocol : public urlsession::URLProtocolClass {
 public:
  bool canInitWithRequest(const foundation::URLRequest& request) override {
    std::lock_guard lock(mutex);
    seen.push_back(request.url()->absoluteString());
    return request.url()->path() == "/answered-by-host";
  }
  void startLoading(const foundation::URLRequest& request, std::shared_ptr<urlsession::URLProtocolClient> client) override {
    foundation::HeaderFields headers{{"Content-Type", "text/plain"}};
    client->didReceiveResponse(std::make_shared<foundation::HTTPURLResponse>(*request.url(), 200, "HTTP/1.1", headers));
    client->didLoadData("host answer");
    client->didFinishLoading();
  }
  bool saw(const std::string& url) {
    std::lock_guard lock(mutex);
    return std::find(seen.begin(), seen.end(), url) != seen.end();
  }
  static std::shared_ptr<HostProtocol> shared() {
    static auto protocol = std::make_shared<HostProtocol>();
    return protocol;
  }
  std::mutex mutex;
  std::vector<std::string> seen;
};

inline proxy_test::ProxyServer& server() {
  static proxy_test::ProxyServer* s = [] {
    auto* made = new proxy_test::ProxyServer(true);
    auto config = urlsession::URLSessionConfiguration::defaultSessionConfiguration();
    config.additionalTrustAnchorsFile = made->caFile();
    urlsession::URLSessionConfiguration::setDefault(config);
    return made;
  }();
  return *s;
}

// The main thread of the app.
class MainThread {
 public:
  MainThread() : scope_(queue_), thread_([this] { queue_.run(); }) {}
  ~MainThread() {
    queue_.stop();
    thread_.join();
  }
  std::thread::id id() const { return thread_.get_id(); }
  void flush() {
    std::promise<void> done;
    queue_.async([&] { done.set_value(); });
    done.get_future().wait();
  }
  template <typename F>
  void sync(F f) {
    std::promise<void> done;
    queue_.async([&] {
      f();
      done.set_value();
    });
    done.get_future().wait();
  }

 private:
  dispatch::Queue queue_{"main"};
  dispatch::ScopedMainQueue scope_;
  std::thread thread_;
};

// A bundle folder holding both page-script kinds, so that registration installs the bridge.
class ScriptBundle {
 public:
  ScriptBundle() {
    dir_ = std::filesystem::temp_directory_path() / ("webproxy_scripts_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "WKHandleResources.bundle");
    for (const char* name : {"VQAWKSchemeJavascript.js", "VQAWKLSSchemeJavascript.js"})
      std::ofstream(dir_ / "WKHandleResources.bundle" / name, std::ios::binary) << velacord::base64::encode("window.hooked=1;");
    QZPWKWebViewJSUpdateTool::sharedInstance().resetForTesting();
    QZPWKWebViewJSUpdateTool::sharedInstance().setBundleDirectory(dir_.string());
  }
  ~ScriptBundle() {
    QZPWKWebViewJSUpdateTool::sharedInstance().resetForTesting();
    std::filesystem::remove_all(dir_);
  }

 private:
  std::filesystem::path dir_;
};

// Holds until `done` is true, looking every few milliseconds, up to 30 s.
inline bool eventually(const std::function<bool()>& done) {
  return foundation::RunLoop::currentRunLoop()->runModeUntil("eventually", done, std::chrono::seconds(30));
}

inline nlohmann::json echoed(const std::string& body) { return nlohmann::json::parse(body); }
inline std::string bodyOf(const nlohmann::json& echo) {
  return velacord::base64::decode(echo["body"].get<std::string>()).bytes;
}

}  // namespace webproxy::test
