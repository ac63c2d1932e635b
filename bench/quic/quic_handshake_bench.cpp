// Connect latency, first-byte time, small request round trips and bulk goodput of the QUIC
// client against the test server over loopback UDP, each beside the same work over TCP with TLS
// 1.3 (OpenSSL) on loopback, in the same run. The QUIC transport seals with ChaCha20-Poly1305, so
// goodput is compared against TLS with that suite forced and against TLS's default suite.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "quic/base/logging.h"
#include "quic/client/api/qzqu_client.h"
#include "quic/core/crypto/crypto_protocol.h"
#include "quic/core/crypto/quic_cached_state_storage.h"
#include "quic/core/quic_flags.h"
#include "quic/test_tools/test_certificates.h"
#include "quic/test_tools/test_udp_endpoints.h"

namespace {

using net::test::AnsweringStream;
using net::test::TestUdpClient;
using net::test::TestUdpServer;

constexpr size_t kBulkBytes = 10 * 1024 * 1024;

int64_t CpuMicros(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Each end's CPU per answer, so the split of the work shows beside the wall time.
void ReportCpuPerAnswer(benchmark::State& state, int64_t client_us, int64_t server_us) {
  const double answers = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  state.counters["client_cpu_ms"] = static_cast<double>(client_us) / 1000.0 / answers;
  state.counters["server_cpu_ms"] = static_cast<double>(server_us) / 1000.0 / answers;
}

void Quiet() {
  static bool done = [] {
    logging::SetMinLogLevel(logging::LOG_FATAL + 1);
    logging::SetLogMessageHandler(
        [](int, const char*, int, unsigned long, const std::string&) { return true; });
    return true;
  }();
  (void)done;
}

TestUdpServer& QuicServer() {
  static TestUdpServer* server = [] {
    auto* s = new TestUdpServer();
    s->Start();
    return s;
  }();
  return *server;
}

net::QuicServerId QuicServerIdOf() {
  return net::QuicServerId("127.0.0.1", QuicServer().address().port());
}

// The client's receive windows in the goodput runs: the configuration's defaults (60 KiB), the
// client library's own (6 MiB a stream, 15 MiB the session), or those with BBR's offload
// allowance on as well.
enum QuicWindows { kDefaultWindows = 0, kLibraryWindows = 1, kLibraryWindowsAndOffload = 2 };

std::unique_ptr<TestUdpClient> QuicClient(net::QuicCryptoClientConfig* config,
                                          QuicWindows windows = kDefaultWindows) {
  net::QuicCachedStateStorage::GetInstance()->GetStateCacheByServerId(
      QuicServerIdOf(), config->LookupOrCreate(QuicServerIdOf()));
  // Both users of the client library switch block streams off, and with them loss prediction.
  FLAGS_quic_reloadable_flag_enable_loss_prediction = false;
  net::QuicConfig quic_config;
  if (windows != kDefaultWindows) {
    quic_config.SetInitialStreamFlowControlWindowToSend(6 * 1024 * 1024);
    quic_config.SetInitialSessionFlowControlWindowToSend(15 * 1024 * 1024);
  }
  // Decimated acks, as the client asks for them.
  quic_config.SetConnectionOptionsToSend({net::kTBBR, net::kACKD});
  return std::make_unique<TestUdpClient>(QuicServer().address(), config, QuicServerIdOf(),
                                         net::QuicVersionVector{net::QUIC_VERSION_39}, quic_config);
}

// TCP with TLS 1.3: a thread per connection answering length-prefixed requests the way the QUIC
// test server does; the CPU clock reported is the latest connection's thread's.
class TlsServer {
 public:
  TlsServer() {
    ctx_ = SSL_CTX_new(TLS_server_method());
    SSL_CTX_set_min_proto_version(ctx_, TLS1_3_VERSION);
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    SSL_CTX_use_certificate(ctx_, cert);
    SSL_CTX_use_PrivateKey(ctx_, key);
    X509_free(cert);
    EVP_PKEY_free(key);
    listen_fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
    socklen_t len = sizeof(addr);
    getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    listen(listen_fd_, 16);
    thread_ = std::thread([this] { Serve(); });
    thread_.detach();
  }
  uint16_t port() const { return port_; }
  clockid_t thread_clock() const { return thread_clock_.load(); }

 private:
  void Serve() {
    for (;;) {
      const int fd = accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) continue;
      std::thread([this, fd] { ServeConnection(fd); }).detach();
    }
  }

  void ServeConnection(int fd) {
    clockid_t clock;
    pthread_getcpuclockid(pthread_self(), &clock);
    thread_clock_.store(clock);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    SSL* ssl = SSL_new(ctx_);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) == 1) {
      for (;;) {
        uint32_t n;
        if (!ReadAll(ssl, &n, sizeof(n))) break;
        std::string request(ntohl(n), '\0');
        if (!ReadAll(ssl, request.data(), request.size())) break;
        const std::string answer = AnsweringStream::AnswerFor(request);
        const uint32_t answer_len = htonl(static_cast<uint32_t>(answer.size()));
        SSL_write(ssl, &answer_len, sizeof(answer_len));
        for (size_t off = 0; off < answer.size();) {
          const int w = SSL_write(ssl, answer.data() + off,
                                  static_cast<int>(std::min<size_t>(answer.size() - off, 1 << 16)));
          if (w <= 0) break;
          off += static_cast<size_t>(w);
        }
      }
    }
    SSL_free(ssl);
    close(fd);
  }

  SSL_CTX* ctx_;
  std::atomic<clockid_t> thread_clock_{CLOCK_THREAD_CPUTIME_ID};
  int listen_fd_;
  uint16_t port_;
  std::thread thread_;

 public:
  static bool ReadAll(SSL* ssl, void* data, size_t n) {
    char* p = static_cast<char*>(data);
    while (n > 0) {
      const int r = SSL_read(ssl, p, static_cast<int>(std::min<size_t>(n, 1 << 16)));
      if (r <= 0) return false;
      p += r;
      n -= static_cast<size_t>(r);
    }
    return true;
  }
};

TlsServer& Tls() {
  // A client that closes first must not end the run through SIGPIPE on the server's write.
  static TlsServer* server = (signal(SIGPIPE, SIG_IGN), new TlsServer());
  return *server;
}

// The suites a TLS client offers: the library's default list, or only the AEAD the QUIC
// transport seals with, so that the two compare like for like.
enum class TlsSuite { kDefault, kChaCha20 };

SSL_CTX* TlsClientContext(TlsSuite suite) {
  auto make = [](const char* suites) {
    SSL_CTX* c = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(c, TLS1_3_VERSION);
    if (suites != nullptr && SSL_CTX_set_ciphersuites(c, suites) != 1) std::abort();
    return c;
  };
  static SSL_CTX* default_ctx = make(nullptr);
  static SSL_CTX* chacha_ctx = make("TLS_CHACHA20_POLY1305_SHA256");
  return suite == TlsSuite::kChaCha20 ? chacha_ctx : default_ctx;
}

struct TlsClient {
  explicit TlsClient(TlsSuite suite = TlsSuite::kDefault) {
    SSL_CTX* ctx = TlsClientContext(suite);
    fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(Tls().port());
    connected = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    connected = connected && SSL_connect(ssl) == 1;
  }
  // The suite the handshake settled on.
  std::string cipher() const { return SSL_get_cipher_name(ssl); }
  ~TlsClient() {
    SSL_shutdown(ssl);
    SSL_free(ssl);
    close(fd);
  }
  std::string Request(const std::string& request) {
    const uint32_t n = htonl(static_cast<uint32_t>(request.size()));
    SSL_write(ssl, &n, sizeof(n));
    SSL_write(ssl, request.data(), static_cast<int>(request.size()));
    uint32_t len;
    if (!TlsServer::ReadAll(ssl, &len, sizeof(len))) return std::string();
    std::string answer(ntohl(len), '\0');
    if (!TlsServer::ReadAll(ssl, answer.data(), answer.size())) return std::string();
    return answer;
  }
  int fd;
  SSL* ssl;
  bool connected;
};

void BM_QuicConnectFresh(benchmark::State& state) {
  Quiet();
  for (auto _ : state) {
    state.PauseTiming();
    net::QuicCachedStateStorage::Destroy();
    net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
    auto client = QuicClient(&config);
    state.ResumeTiming();
    if (!client->Connect()) state.SkipWithError("handshake failed");
  }
}
BENCHMARK(BM_QuicConnectFresh)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_QuicConnectStored(benchmark::State& state) {
  Quiet();
  net::QuicCachedStateStorage::Destroy();
  {
    net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
    auto client = QuicClient(&config);
    client->Connect();
    net::QuicCachedStateStorage::GetInstance()->AddStateCacheByServerId(
        QuicServerIdOf(), *config.LookupOrCreate(QuicServerIdOf()));
  }
  for (auto _ : state) {
    state.PauseTiming();
    net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
    auto client = QuicClient(&config);
    state.ResumeTiming();
    if (!client->Connect()) state.SkipWithError("handshake failed");
    if (client->session().crypto()->num_sent_client_hellos() != 1) {
      state.SkipWithError("stored state not used");
    }
  }
}
BENCHMARK(BM_QuicConnectStored)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_TcpTlsConnect(benchmark::State& state) {
  Tls();
  for (auto _ : state) {
    TlsClient client;
    if (!client.connected) state.SkipWithError("TLS connect failed");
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
  Quiet();
  net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
  auto client = QuicClient(&config);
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
  TlsClient client;
  RoundTrips(state, client);
}
BENCHMARK(BM_TcpTlsRequestRoundTrip)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_QuicGoodput10MB(benchmark::State& state) {
  Quiet();
  // On loopback the minimum round trip is a few microseconds, so BBR's window (bandwidth times
  // that) stays a handful of packets; the offload allowance adds room for a burst of sends.
  const auto windows = static_cast<QuicWindows>(state.range(0));
  FLAGS_quic_reloadable_flag_quic_bbr_add_tso_cwnd = windows == kLibraryWindowsAndOffload;
  net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
  auto client = QuicClient(&config, windows);
  if (!client->Connect()) {
    state.SkipWithError("handshake failed");
    return;
  }
  const std::string request = "size:" + std::to_string(kBulkBytes);
  const int64_t client_start = CpuMicros(CLOCK_THREAD_CPUTIME_ID);
  const int64_t server_start = QuicServer().ThreadCpuMicros();
  for (auto _ : state) {
    // The size is known up front, as the TCP reference learns it from its length prefix.
    if (client->Request(request, 60000, kBulkBytes).size() != kBulkBytes) {
      state.SkipWithError("short answer");
    }
  }
  ReportCpuPerAnswer(state, CpuMicros(CLOCK_THREAD_CPUTIME_ID) - client_start,
                     QuicServer().ThreadCpuMicros() - server_start);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBulkBytes));
  const auto& stats = client->connection()->GetStats();
  state.counters["pkts_in"] = static_cast<double>(stats.packets_received);
  state.counters["pkts_out"] = static_cast<double>(stats.packets_sent);
  state.counters["lost_in"] = static_cast<double>(stats.down_loss_packet_count());
  FLAGS_quic_reloadable_flag_quic_bbr_add_tso_cwnd = false;
}
// Argument: the QuicWindows case.
BENCHMARK(BM_QuicGoodput10MB)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_TcpTlsGoodput10MB(benchmark::State& state) {
  const auto suite = static_cast<TlsSuite>(state.range(0));
  TlsClient client(suite);
  state.SetLabel(client.cipher());
  const std::string request = "size:" + std::to_string(kBulkBytes);
  const int64_t client_start = CpuMicros(CLOCK_THREAD_CPUTIME_ID);
  const int64_t server_start = CpuMicros(Tls().thread_clock());
  for (auto _ : state) {
    if (client.Request(request).size() != kBulkBytes) state.SkipWithError("short answer");
  }
  ReportCpuPerAnswer(state, CpuMicros(CLOCK_THREAD_CPUTIME_ID) - client_start,
                     CpuMicros(Tls().thread_clock()) - server_start);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBulkBytes));
}
// Argument: 0 TLS's default suites, 1 only TLS_CHACHA20_POLY1305_SHA256.
BENCHMARK(BM_TcpTlsGoodput10MB)
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

double SecondsOf(const std::function<bool()>& transfer, bool* ok) {
  const auto start = std::chrono::steady_clock::now();
  *ok = transfer() && *ok;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// QUIC and TCP+TLS answers taken in turn on connections opened once, so that both meet the same
// load of a shared machine; the ratios are QUIC's goodput over TLS's with the same AEAD and over
// TLS's default choice. Argument: the QuicWindows case of the QUIC client.
void BM_GoodputSideBySide(benchmark::State& state) {
  Quiet();
  const auto windows = static_cast<QuicWindows>(state.range(0));
  FLAGS_quic_reloadable_flag_quic_bbr_add_tso_cwnd = windows == kLibraryWindowsAndOffload;
  net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
  auto quic = QuicClient(&config, windows);
  TlsClient chacha(TlsSuite::kChaCha20);
  TlsClient standard(TlsSuite::kDefault);
  if (!quic->Connect() || !chacha.connected || !standard.connected) {
    state.SkipWithError("connect failed");
    return;
  }
  if (chacha.cipher() != "TLS_CHACHA20_POLY1305_SHA256") {
    state.SkipWithError("ChaCha20-Poly1305 not negotiated");
    return;
  }
  state.SetLabel("tls default: " + standard.cipher());
  const std::string request = "size:" + std::to_string(kBulkBytes);
  double quic_s = 0;
  double chacha_s = 0;
  double standard_s = 0;
  bool ok = true;
  int turn = 0;
  for (auto _ : state) {
    auto quic_answer = [&] {
      return quic->Request(request, 60000, kBulkBytes).size() == kBulkBytes;
    };
    auto chacha_answer = [&] { return chacha.Request(request).size() == kBulkBytes; };
    auto standard_answer = [&] { return standard.Request(request).size() == kBulkBytes; };
    // The order turns each time, so that none always runs after the same neighbour.
    for (int k = 0; k < 3; ++k) {
      switch ((turn + k) % 3) {
        case 0:
          quic_s += SecondsOf(quic_answer, &ok);
          break;
        case 1:
          chacha_s += SecondsOf(chacha_answer, &ok);
          break;
        default:
          standard_s += SecondsOf(standard_answer, &ok);
          break;
      }
    }
    ++turn;
  }
  FLAGS_quic_reloadable_flag_quic_bbr_add_tso_cwnd = false;
  if (!ok) {
    state.SkipWithError("short answer");
    return;
  }
  const double megabytes = static_cast<double>(state.iterations() * kBulkBytes) / 1e6;
  state.counters["quic_MBps"] = megabytes / quic_s;
  state.counters["tls_chacha_MBps"] = megabytes / chacha_s;
  state.counters["tls_default_MBps"] = megabytes / standard_s;
  state.counters["ratio_vs_chacha"] = chacha_s / quic_s;
  state.counters["ratio_vs_default"] = standard_s / quic_s;
}
BENCHMARK(BM_GoodputSideBySide)
    ->Arg(kLibraryWindows)
    ->Arg(kLibraryWindowsAndOffload)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3);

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
  auto client = QuicClient(&config);
  const bool ok = client->Connect() && client->Request(kSmallRequest) == kSmallRequest;
  *answered = Clock::now();
  net::QuicCachedStateStorage::GetInstance()->AddStateCacheByServerId(
      QuicServerIdOf(), *config.LookupOrCreate(QuicServerIdOf()));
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
  TlsClient client;
  const bool ok = client.connected && client.Request(kSmallRequest) == kSmallRequest;
  *answered = Clock::now();
  return ok;
}

// A fresh connection forgets the stored server state first; a stored one uses what the
// connection before it stored. One untimed attempt starts the servers and stores the state.
void BM_FirstByte(benchmark::State& state, bool (*attempt)(Clock::time_point*), bool stored) {
  Quiet();
  net::QuicCachedStateStorage::Destroy();
  Clock::time_point answered;
  attempt(&answered);
  std::vector<double> us;
  for (auto _ : state) {
    if (!stored) net::QuicCachedStateStorage::Destroy();
    const auto start = Clock::now();
    if (!attempt(&answered)) {
      state.SkipWithError("no answer");
      return;
    }
    const double seconds = std::chrono::duration<double>(answered - start).count();
    state.SetIterationTime(seconds);
    us.push_back(seconds * 1e6);
  }
  std::sort(us.begin(), us.end());
  if (!us.empty()) state.counters["median_us"] = us[us.size() / 2];
}

void FirstByteRuns(benchmark::internal::Benchmark* b) {
  b->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(kFirstByteRuns);
}
BENCHMARK_CAPTURE(BM_FirstByte, QuicTestClientFresh, QuicTestClientFirstByte, false)
    ->Apply(FirstByteRuns);
BENCHMARK_CAPTURE(BM_FirstByte, QuicTestClientStored, QuicTestClientFirstByte, true)
    ->Apply(FirstByteRuns);
BENCHMARK_CAPTURE(BM_FirstByte, LibraryClientFresh, LibraryClientFirstByte, false)
    ->Apply(FirstByteRuns);
BENCHMARK_CAPTURE(BM_FirstByte, LibraryClientStored, LibraryClientFirstByte, true)
    ->Apply(FirstByteRuns);
BENCHMARK_CAPTURE(BM_FirstByte, TcpTls, TcpTlsFirstByte, false)->Apply(FirstByteRuns);

}  // namespace
