// Through the client library's interface only, on loopback against the test server: messages
// per second one way and back, and the one-way latency (client send to server receipt, stamped
// in the message) p50 and p99.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/quic/quic_bench_support.h"
#include "quic/base/logging.h"
#include "quic/client/api/qzqu_client.h"
#include "quic/test_tools/test_certificates.h"
#include "quic/test_tools/test_udp_endpoints.h"

namespace {

// Reads the steady clock in nanoseconds, the common time base for both benchmarks' messages and
// latency figures. Each benchmark runs a test server and a client in this one process, so a stamp
// written by the sender can be subtracted directly from the clock at the server. The client
// reports answers through a callback object that counts them, and the timed loop sends, then polls
// that count until it reaches a target or a deadline passes.
int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The count is atomic because the benchmark polls it while the client's callbacks may be adding to
// it.
class Counter : public net::NetEventCallback {
 public:
  void on_connect_event(int32_t) override {}
  void on_data_received(const char*, int32_t) override { received.fetch_add(1); }
  void on_connection_closed_event(int32_t) override {}
  void on_backend_error_event(int32_t) override {}
  std::atomic<int64_t> received{0};
};

void BM_InterfaceMessages(benchmark::State& state) {
  bench::QuietQuicLogs();
  // Guards one_way_us, which the server's request callback fills and the end of the benchmark
  // sorts. Both are declared before the server, so they outlive the callback that refers to them.
  std::mutex lock;
  std::vector<double> one_way_us;
  net::test::ScopedTrustedTestRoots roots;
  net::test::TestUdpServer server;
  server.set_answer_on_new_stream(true);
  server.set_on_request([&](const std::string& request) {
    // A request too short to hold the 8-byte stamp is answered but yields no sample.
    if (request.size() < sizeof(int64_t)) return;
    int64_t sent;
    std::memcpy(&sent, request.data(), sizeof(sent));
    std::lock_guard<std::mutex> l(lock);
    // Nanoseconds to microseconds: 250000 becomes 250.0.
    one_way_us.push_back(static_cast<double>(NowNs() - sent) / 1000.0);
  });
  server.Start();
  qzqu::qzqu_global_create();
  // Declared before the client, so the pointer the client gets stays valid for the client's whole
  // life.
  Counter counter;
  qzqu::QzquClient client("qzqu://127.0.0.1:" + std::to_string(server.address().port()) + "/bench",
                          &counter);
  client.enable_block_stream(false);
  client.set_mtu(1200);
  if (!client.init()) {
    state.SkipWithError("init failed");
    return;
  }
  client.connect(3000);
  const size_t size = static_cast<size_t>(state.range(0));
  std::string message(size, 'm');
  // Messages in flight at once, below the open-stream limit (a send beyond it finds no stream
  // and is dropped); 1 measures the latency of a lone message.
  const int64_t kBatch = state.range(1);
  for (auto _ : state) {
    // Counted from what has already arrived: with 100 answers in and 50 in flight the pass waits
    // for 150.
    const int64_t target = counter.received.load() + kBatch;
    for (int64_t i = 0; i < kBatch; ++i) {
      const int64_t now = NowNs();
      // The stamp overwrites the first 8 bytes, so the message size must be at least 8; the sizes
      // registered below are 64 and 1000.
      std::memcpy(message.data(), &now, sizeof(now));
      client.send(message.data(), static_cast<int32_t>(message.size()));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (counter.received.load() < target && std::chrono::steady_clock::now() < deadline) {
      // This sleep can lengthen the measured time per pass, but not the one-way figures, which are
      // taken at the server.
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // The wait ends on success or on timeout, so the count is what tells them apart.
    if (counter.received.load() < target) {
      state.SkipWithError("answers missing");
      break;
    }
  }
  client.disconnect();
  state.SetItemsProcessed(state.iterations() * kBatch);
  // The server still exists here and its callback may yet append, so sorting needs the lock.
  std::lock_guard<std::mutex> l(lock);
  std::sort(one_way_us.begin(), one_way_us.end());
  if (!one_way_us.empty()) {
    state.counters["one_way_p50_us"] = one_way_us[one_way_us.size() / 2];
    // Stays below the size for any non-empty list: 200 samples give index 198, a single one gives
    // 0.
    state.counters["one_way_p99_us"] = one_way_us[one_way_us.size() * 99 / 100];
  }
}
BENCHMARK(BM_InterfaceMessages)
    ->ArgNames({"bytes", "in_flight"})
    ->Args({64, 1})
    ->Args({64, 50})
    ->Args({1000, 50})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// A bulk answer through the interface: the library collects a server stream up to its fin and
// hands it over whole, as the update client's downloads arrive.
class AnswerCounter : public net::NetEventCallback {
 public:
  void on_connect_event(int32_t) override {}
  void on_data_received(const char* data, int32_t length) override {
    // The guard keeps an empty answer from reading before the buffer; the cast keeps the value
    // within 0 to 255.
    last_byte.store(length > 0 ? static_cast<unsigned char>(data[length - 1]) : 0);
    bytes.fetch_add(length);
    // Raised last, so whoever sees the new answer count also sees its bytes already added.
    answers.fetch_add(1);
  }
  void on_connection_closed_event(int32_t) override {}
  void on_backend_error_event(int32_t) override {}
  std::atomic<int64_t> bytes{0};
  std::atomic<int64_t> answers{0};
  std::atomic<int> last_byte{0};
};

void BM_InterfaceBulkAnswer(benchmark::State& state) {
  bench::QuietQuicLogs();
  net::test::ScopedTrustedTestRoots roots;
  net::test::TestUdpServer server;
  server.set_answer_on_new_stream(true);
  server.Start();
  qzqu::qzqu_global_create();
  AnswerCounter counter;
  qzqu::QzquClient client("qzqu://127.0.0.1:" + std::to_string(server.address().port()) + "/bench",
                          &counter);
  client.enable_block_stream(false);
  client.set_mtu(1350);
  if (!client.init()) {
    state.SkipWithError("init failed");
    return;
  }
  client.set_min_log_level(logging::LOG_FATAL + 1);
  client.connect(3000);
  const int64_t size = state.range(0);
  // The text request names the wanted answer length, such as "size:10485760".
  const std::string request = "size:" + std::to_string(size);
  for (auto _ : state) {
    const int64_t target = counter.answers.load() + 1;
    client.send(request.data(), static_cast<int32_t>(request.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (counter.answers.load() < target && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    if (counter.answers.load() < target) {
      state.SkipWithError("answer missing");
      break;
    }
  }
  client.disconnect();
  // Checks the total over all answers, not each one: 10 answers of 10485760 bytes must add up to
  // 104857600.
  if (counter.bytes.load() != size * counter.answers.load()) state.SkipWithError("short answer");
  state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_InterfaceBulkAnswer)
    ->ArgNames({"bytes"})
    ->Arg(10 * 1024 * 1024)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
