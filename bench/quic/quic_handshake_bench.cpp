// Connect latency, first-byte time and small request round trips of the QUIC client against the
// test server over loopback UDP, each beside the same work over TCP with TLS 1.3 on loopback
// (bench/quic/tls_reference.h: X25519, one server thread for the whole run), in the same run.
// Bulk goodput is bench_quic_goodput's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bench/quic/quic_bench_support.h"
#include "bench/quic/tls_reference.h"
#include "quic/base/logging.h"
#include "quic/client/api/qzqu_client.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/quic_flags.h"
#include "quic/test_tools/test_certificates.h"
#include "quic/test_tools/test_udp_endpoints.h"

namespace {

using bench::TlsReferenceClient;
using net::test::TestUdpClient;
using net::test::TestUdpServer;

void BM_QuicConnectFresh(benchmark::State& state) {
  bench::QuietQuicLogs();
  for (auto _ : state) {
    state.PauseTiming();
    net::QuicCachedStateStorage::Destroy();
    net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
    auto client = bench::NewQuicTestClient(&config);
    state.ResumeTiming();
    if (!client->Connect()) state.SkipWithError("handshake failed");
  }
}
BENCHMARK(BM_QuicConnectFresh)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_QuicConnectStored(benchmark::State& state) {
  bench::QuietQuicLogs();
  net::QuicCachedStateStorage::Destroy();
  {
    net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
    auto client = bench::NewQuicTestClient(&config);
    client->Connect();
    net::QuicCachedStateStorage::GetInstance()->AddStateCacheByServerId(
        bench::QuicTestServerId(), *config.LookupOrCreate(bench::QuicTestServerId()));
  }
  for (auto _ : state) {
    state.PauseTiming();
    net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
    auto client = bench::NewQuicTestClient(&config);
    state.ResumeTiming();
    if (!client->Connect()) state.SkipWithError("handshake failed");
    if (client->session().crypto()->num_sent_client_hellos() != 1) {
      state.SkipWithError("stored state not used");
    }
  }
}
BENCHMARK(BM_QuicConnectStored)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TcpTlsConnect(benchmark::State& state) {
  for (auto _ : state) {
    TlsReferenceClient client;
    if (!client.connected()) state.SkipWithError("TLS connect failed");
  }
}
BENCHMARK(BM_TcpTlsConnect)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Round trips of a 64-byte request, with p50 and p99 over the run.
template <typename Client>
void RoundTrips(benchmark::State& state, Client& client) {
  const std::string request(64, 'r');
  std::vector<double> us;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (client.Request(request) != request) state.SkipWithError("wrong answer");
    us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  std::sort(us.begin(), us.end());
  if (!us.empty()) {
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
  }
}

void BM_QuicRequestRoundTrip(benchmark::State& state) {
  bench::QuietQuicLogs();
  net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
  auto client = bench::NewQuicTestClient(&config);
  if (!client->Connect()) {
    state.SkipWithError("handshake failed");
    return;
  }
  struct Adapter {
    TestUdpClient* c;
    std::string Request(const std::string& r) { return c->Request(r); }
  } adapter{client.get()};
  RoundTrips(state, adapter);
}
BENCHMARK(BM_QuicRequestRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TcpTlsRequestRoundTrip(benchmark::State& state) {
  TlsReferenceClient client;
  RoundTrips(state, client);
}
BENCHMARK(BM_TcpTlsRequestRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

// First-byte time: from nothing (no socket) to the first byte of the answer to a 64-byte
// request over a new connection; the median of the runs beside the mean. Each attempt reports
// when its answer arrived, so closing the connection afterwards is not counted.
constexpr int kFirstByteRuns = 50;
const std::string kSmallRequest(64, 'r');
using Clock = std::chrono::steady_clock;

// The test client: Connect returns once the handshake is confirmed, then the request goes. The
// server's state is stored afterwards, as the client library stores it once confirmed.
bool QuicTestClientFirstByte(Clock::time_point* answered) {
  net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
  auto client = bench::NewQuicTestClient(&config);
  const bool ok = client->Connect() && client->Request(kSmallRequest) == kSmallRequest;
  *answered = Clock::now();
  net::QuicCachedStateStorage::GetInstance()->AddStateCacheByServerId(
      bench::QuicTestServerId(), *config.LookupOrCreate(bench::QuicTestServerId()));
  return ok;
}

// The client library, through its interface: init, connect, send, and the answer's callback.
class FirstAnswer : public net::NetEventCallback {
 public:
  void on_connect_event(int32_t) override {}
  void on_data_received(const char*, int32_t length) override {
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> l(lock_);
    if (length_ < 0) at_ = now;
    length_ = length;
    arrived_.notify_all();
  }
  void on_connection_closed_event(int32_t) override {}
  void on_backend_error_event(int32_t) override {}
  int32_t Wait(std::chrono::milliseconds limit, Clock::time_point* at) {
    std::unique_lock<std::mutex> l(lock_);
    arrived_.wait_for(l, limit, [&] { return length_ >= 0; });
    *at = at_;
    return length_;
  }

 private:
  std::mutex lock_;
  std::condition_variable arrived_;
  int32_t length_ = -1;
  Clock::time_point at_;
};

// Answers on streams of its own, as the library's send-only requests need, and speaks every
// version the library offers: a stored proof is made for the version it was answered on, so
// against a server that negotiates the client down it would never check out again.
TestUdpServer& LibraryServer() {
  static TestUdpServer* server = [] {
    static net::test::ScopedTrustedTestRoots roots;
    qzqu::qzqu_global_create();
    auto* s = new TestUdpServer(net::AllSupportedVersions());
    s->set_answer_on_new_stream(true);
    s->Start();
    return s;
  }();
  return *server;
}

bool LibraryClientFirstByte(Clock::time_point* answered) {
  FirstAnswer answer;
  bool ok;
  {
    qzqu::QzquClient client(
        "qzqu://127.0.0.1:" + std::to_string(LibraryServer().address().port()) + "/bench", &answer);
    client.enable_block_stream(false);
    client.set_mtu(1200);
    ok = client.init();
    if (ok) {
      client.connect(3000);
      client.send(kSmallRequest.data(), static_cast<int32_t>(kSmallRequest.size()));
      ok = answer.Wait(std::chrono::milliseconds(3000), answered) ==
           static_cast<int32_t>(kSmallRequest.size());
      client.disconnect();
    }
  }
  return ok;
}

bool TcpTlsFirstByte(Clock::time_point* answered) {
  TlsReferenceClient client;
  const bool ok = client.connected() && client.Request(kSmallRequest) == kSmallRequest;
  *answered = Clock::now();
  return ok;
}

// A client object of the library made, set up to a bound socket (init) and destroyed, with the
// system's trusted roots as the library has them by default.
void BM_LibraryInitWithSystemRoots(benchmark::State& state) {
  bench::QuietQuicLogs();
  const std::string saved = FLAGS_quic_trusted_roots_file;
  FLAGS_quic_trusted_roots_file.clear();
  for (auto _ : state) {
    qzqu::QzquClient client("qzqu://127.0.0.1:9/bench", nullptr);
    if (!client.init()) state.SkipWithError("init failed");
  }
  FLAGS_quic_trusted_roots_file = saved;
}
BENCHMARK(BM_LibraryInitWithSystemRoots)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The five cases side by side: each round takes one attempt of each, the client kinds in turn
// (a fresh attempt forgets the stored server state first, a stored one uses what the fresh one
// before it stored), so that all meet the same load. One untimed round starts the servers.
// Counters: the median time of each case in microseconds, then the ratios.
struct FirstByteCase {
  const char* name;
  bool (*attempt)(Clock::time_point*);
  bool stored;
  std::vector<double> us;
};

double MedianOf(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The medians of the last run, for the summary the program ends with.
std::vector<FirstByteCase>& FirstByteCases() {
  static std::vector<FirstByteCase> cases = {
      {"tls", TcpTlsFirstByte, false, {}},
      {"quic_test_fresh", QuicTestClientFirstByte, false, {}},
      {"quic_test_stored", QuicTestClientFirstByte, true, {}},
      {"library_fresh", LibraryClientFirstByte, false, {}},
      {"library_stored", LibraryClientFirstByte, true, {}},
  };
  return cases;
}

void BM_FirstByteSideBySide(benchmark::State& state) {
  bench::QuietQuicLogs();
  std::vector<FirstByteCase>& cases = FirstByteCases();
  // The units that take turns: a fresh attempt and the stored one after it stay together.
  const std::vector<std::vector<size_t>> units = {{0}, {1, 2}, {3, 4}};
  Clock::time_point answered;
  for (FirstByteCase& c : cases) {
    c.us.clear();
    if (!c.stored) net::QuicCachedStateStorage::Destroy();
    c.attempt(&answered);
  }
  size_t turn = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < units.size(); ++k) {
      for (size_t index : units[(turn + k) % units.size()]) {
        FirstByteCase& c = cases[index];
        if (!c.stored) net::QuicCachedStateStorage::Destroy();
        const auto start = Clock::now();
        if (!c.attempt(&answered)) {
          state.SkipWithError("no answer");
          return;
        }
        c.us.push_back(std::chrono::duration<double, std::micro>(answered - start).count());
      }
    }
    ++turn;
  }
  for (const FirstByteCase& c : cases) state.counters[std::string(c.name) + "_us"] = MedianOf(c.us);
  state.counters["ratio_quic_fresh_vs_tls"] = MedianOf(cases[1].us) / MedianOf(cases[0].us);
  state.counters["ratio_library_vs_test_fresh"] = MedianOf(cases[3].us) / MedianOf(cases[1].us);
}
BENCHMARK(BM_FirstByteSideBySide)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(kFirstByteRuns);

}  // namespace

// The table, then the first-byte medians side by side, the ratios last.
int main(int argc, char** argv) {
  if (!bench::RunBenchmarks(argc, argv)) return 1;
  const std::vector<FirstByteCase>& c = FirstByteCases();
  if (c[0].us.empty()) return 0;
  const double tls = MedianOf(c[0].us);
  const double test_fresh = MedianOf(c[1].us);
  const double library_fresh = MedianOf(c[3].us);
  std::printf(
      "First byte, medians of %zu rounds side by side: TCP+TLS %.0f us; QUIC test client fresh "
      "%.0f us, stored %.0f us; library client fresh %.0f us, stored %.0f us; QUIC fresh/TLS "
      "%.2f, library/test client fresh %.2f\n",
      c[0].us.size(), tls, test_fresh, MedianOf(c[2].us), library_fresh, MedianOf(c[4].us),
      test_fresh / tls, library_fresh / test_fresh);
  return 0;
}
