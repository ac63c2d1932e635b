// 64 MiB from the loopback server: through the scheme handler to a web view
// task, against a plain libcurl download of the same body. One run each.
// And a page's long text body filed slice by slice: the time grows with the
// slice count, not with its square.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <future>
#include <thread>

#include "platform/dispatch/queue.h"
#include "platform/webkit/engine_driver.h"
#include "webproxy/base_wk_web_view/qzp_base_wk_web_view.h"
#include "webproxy/test_tools/proxy_server_fixture.h"
#include "webproxy/wk_net_handle/qzp_wk_post_data_manager.h"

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

// Text slices of 64 KiB that join into one element, as a page sends a long text body.
void BM_TextSlices(benchmark::State& state) {
  const std::string url = "http://h/slices";
  foundation::Dictionary piece;
  piece.set("url", url);
  piece.set("slice", true);
  piece.set("requestDataComplete", false);
  piece.set("data", std::string(64 << 10, 's'));
  const foundation::Value body(piece);
  webproxy::QZPWKPostDataManager store;
  for (auto _ : state) {
    for (int64_t i = 0; i < state.range(0); ++i) store.setSliceDataForURL(body, url);
    state.PauseTiming();
    const auto gathered = store.getSliceDataWithURL(url);
    if (!gathered || gathered->front().text()->size() != size_t(state.range(0)) << 16)
      state.SkipWithError("slices lost");
    store.deleteSliceDataWithURL(url);
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_TextSlices)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace
