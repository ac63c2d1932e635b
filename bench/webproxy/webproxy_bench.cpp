// 64 MiB from the loopback server: through the scheme handler to a web view
// task, against a plain libcurl download of the same body. One run each.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <future>
#include <thread>

#include "platform/dispatch/queue.h"
#include "platform/webkit/engine_driver.h"
#include "webproxy/base_wk_web_view/qzp_base_wk_web_view.h"
#include "webproxy/test_tools/proxy_server_fixture.h"

namespace {

constexpr size_t kBytes = 64u << 20;

proxy_test::ProxyServer& server() {
  static proxy_test::ProxyServer s(false);
  return s;
}

class Discard : public urlsession::URLProtocolClass {
 public:
  bool canInitWithRequest(const foundation::URLRequest&) override { return false; }
  void startLoading(const foundation::URLRequest&, std::shared_ptr<urlsession::URLProtocolClient>) override {}
};

void BM_ThroughSchemeHandler(benchmark::State& state) {
  dispatch::Queue main("main");
  dispatch::ScopedMainQueue scope(main);
  std::thread thread([&] { main.run(); });
  std::shared_ptr<webproxy::QZPBASEWKWebView> view;
  webkit::WKWebViewConfiguration config;
  std::promise<void> made;
  main.async([&] {
    view = webproxy::QZPBASEWKWebView::initWithFrameConfigurationForNetHandleUrlProtocolClassArray(
        {0, 0, 100, 100}, config, {std::make_shared<Discard>()});
    made.set_value();
  });
  made.get_future().wait();
  webkit::WKEngineDriver driver(view);
  std::string url = server().http("/big?size=" + std::to_string(kBytes));
  for (auto _ : state) {
    auto task = driver.startTask(foundation::URLRequest(foundation::URL::fromString(url)));
    if (!task || !task->waitEnded(std::chrono::minutes(5)) || task->data().size() != kBytes)
      state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
  main.stop();
  thread.join();
}
BENCHMARK(BM_ThroughSchemeHandler)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainLibcurl(benchmark::State& state) {
  std::string url = server().http("/big?size=" + std::to_string(kBytes));
  for (auto _ : state) {
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
      static_cast<std::string*>(u)->append(d, s * n);
      return s * n;
    });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (curl_easy_perform(curl) != CURLE_OK || body.size() != kBytes) state.SkipWithError("download failed");
    curl_easy_cleanup(curl);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytes));
}
BENCHMARK(BM_PlainLibcurl)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
