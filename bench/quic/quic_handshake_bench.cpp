// Connect latency, small request round trips and bulk goodput of the QUIC client against the
// test server over loopback UDP, each beside the same work over TCP with TLS 1.3 (OpenSSL) on
// loopback, in the same run.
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
#include <csignal>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "quic/base/logging.h"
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
  timespec ts;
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

// Receive windows as large as TCP's auto-tuned buffers get on loopback, so bulk transfers are
// not capped by one 60 KiB window per round trip.
std::unique_ptr<TestUdpClient> QuicClient(net::QuicCryptoClientConfig* config,
                                          bool large_windows = false) {
  net::QuicCachedStateStorage::GetInstance()->GetStateCacheByServerId(
      QuicServerIdOf(), config->LookupOrCreate(QuicServerIdOf()));
  net::QuicConfig quic_config;
  if (large_windows) {
    quic_config.SetInitialStreamFlowControlWindowToSend(8 * 1024 * 1024);
    quic_config.SetInitialSessionFlowControlWindowToSend(12 * 1024 * 1024);
  }
  // Decimated acks, as the client asks for them.
  quic_config.SetConnectionOptionsToSend({net::kTBBR, net::kACKD});
  return std::make_unique<TestUdpClient>(QuicServer().address(), config, QuicServerIdOf(),
                                         net::QuicVersionVector{net::QUIC_VERSION_39}, quic_config);
}

// TCP with TLS 1.3: a server thread answering length-prefixed requests the way the QUIC test
// server does, on one connection at a time.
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
    clockid_t clock;
    pthread_getcpuclockid(pthread_self(), &clock);
    thread_clock_.store(clock);
    for (;;) {
      const int fd = accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) continue;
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
            const int w =
                SSL_write(ssl, answer.data() + off,
                          static_cast<int>(std::min<size_t>(answer.size() - off, 1 << 16)));
            if (w <= 0) break;
            off += static_cast<size_t>(w);
          }
        }
      }
      SSL_free(ssl);
      close(fd);
    }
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

struct TlsClient {
  TlsClient() {
    static SSL_CTX* ctx = [] {
      SSL_CTX* c = SSL_CTX_new(TLS_client_method());
      SSL_CTX_set_min_proto_version(c, TLS1_3_VERSION);
      return c;
    }();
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
  const bool tso_allowance = state.range(0) == 2;
  FLAGS_quic_reloadable_flag_quic_bbr_add_tso_cwnd = tso_allowance;
  net::QuicCryptoClientConfig config(net::test::NewTestProofVerifier());
  auto client = QuicClient(&config, state.range(0) != 0);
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
// Argument 0: the default 60 KiB windows; 1: large windows; 2: large windows and BBR's
// offload allowance.
BENCHMARK(BM_QuicGoodput10MB)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

void BM_TcpTlsGoodput10MB(benchmark::State& state) {
  TlsClient client;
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
BENCHMARK(BM_TcpTlsGoodput10MB)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
