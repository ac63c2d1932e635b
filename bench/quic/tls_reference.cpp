/*
 * Runs a TLS 1.3 echo and pattern server on one detached thread and gives benchmarks a blocking
 * client for it. Both directions use the same framing, a four-byte length in network order
 * followed by the body, written by WriteMessage and read back through ReadAll. The first client
 * constructed starts the server through Get, which has the socket listening before it returns. The
 * server thread then polls the listener and its open connections, finishing each handshake or
 * answer before turning to the next. Setup errors in the TLS contexts abort the process, while
 * connection errors come back as false, zero or an empty string.
 */
#include "bench/quic/tls_reference.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "quic/test_tools/test_certificates.h"
#include "quic/test_tools/test_sessions.h"

namespace bench {
namespace {

constexpr char kGroup[] = "X25519";
constexpr size_t kPrefix = sizeof(uint32_t);

// SSL_read may return fewer bytes than asked, at most one record's worth, so this loops until n
// bytes are in. A close or an error midway gives false; n of zero succeeds without touching the
// connection.
bool ReadAll(SSL* ssl, void* data, size_t n) {
  char* p = static_cast<char*>(data);
  while (n > 0) {
    const int r = SSL_read(ssl, p, static_cast<int>(std::min<size_t>(n, 1 << 20)));
    if (r <= 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
  }
  return true;
}

// Zero bytes succeed without calling SSL_write. WriteMessage relies on that when the whole message
// fitted into its first write.
bool WriteAll(SSL* ssl, const char* data, size_t n) {
  while (n > 0) {
    const int w = SSL_write(ssl, data, static_cast<int>(std::min<size_t>(n, 1 << 30)));
    if (w <= 0) return false;
    data += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// The length prefix and the first bytes of a message in one record, as one write of the QUIC
// stream carries both; the rest follows straight from the caller's memory.
bool WriteMessage(SSL* ssl, const char* data, size_t n, std::string* scratch) {
  // A TLS record holds at most 16384 bytes of plaintext, which leaves 16380 for the body beside
  // the prefix. A 64-byte request goes out as one 68-byte write; a 20000-byte body as 16384 bytes
  // and then the remaining 3620.
  constexpr size_t kFirst = 16384 - kPrefix;
  const size_t first = std::min(n, kFirst);
  scratch->resize(kPrefix + first);
  const uint32_t length = htonl(static_cast<uint32_t>(n));
  std::memcpy(scratch->data(), &length, kPrefix);
  std::memcpy(scratch->data() + kPrefix, data, first);
  return WriteAll(ssl, scratch->data(), scratch->size()) && WriteAll(ssl, data + first, n - first);
}

// The QUIC test server's certificate chain and key, so that both clients check the same chain
// and one signature by the same key.
SSL_CTX* ServerContext() {
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  SSL_CTX_set_min_proto_version(ctx, TLS1_3_VERSION);
  if (SSL_CTX_set1_groups_list(ctx, kGroup) != 1) std::abort();
  const net::test::TestProofSource& source = net::test::DefaultTestProofSource();
  const std::string key_pem = source.private_key_pem();
  BIO* bio = BIO_new_mem_buf(key_pem.data(), static_cast<int>(key_pem.size()));
  EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  bool ok = key != nullptr && SSL_CTX_use_PrivateKey(ctx, key) == 1;
  EVP_PKEY_free(key);
  // The first certificate is the leaf, matched with the key above; later ones go into the chain
  // sent with it. The context takes its own reference to each, so the local one is freed in every
  // round.
  for (size_t i = 0; ok && i < source.chain().size(); ++i) {
    // d2i_X509 advances the pointer it is given, hence a local copy for each certificate.
    const auto* der = reinterpret_cast<const unsigned char*>(source.chain()[i].data());
    X509* cert = d2i_X509(nullptr, &der, static_cast<long>(source.chain()[i].size()));
    ok = cert != nullptr &&
         (i == 0 ? SSL_CTX_use_certificate(ctx, cert) : SSL_CTX_add1_chain_cert(ctx, cert)) == 1;
    X509_free(cert);
  }
  if (!ok || SSL_CTX_check_private_key(ctx) != 1) std::abort();
  return ctx;
}

// Trusts the test authority's root alone and checks the server's address against the leaf, as
// the QUIC test client's verifier does.
void TrustTestRoot(SSL_CTX* ctx) {
  const std::string root_pem = net::test::DefaultTestAuthority().root_pem();
  BIO* bio = BIO_new_mem_buf(root_pem.data(), static_cast<int>(root_pem.size()));
  X509* root = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  if (root == nullptr || X509_STORE_add_cert(SSL_CTX_get_cert_store(ctx), root) != 1) std::abort();
  X509_free(root);
  // Without this the chain alone would be checked, and a certificate for another address under the
  // same root would pass.
  X509_VERIFY_PARAM_set1_ip_asc(SSL_CTX_get0_param(ctx), "127.0.0.1");
  // On a client this makes a failed check end the handshake, so SSL_connect fails and connected()
  // is false.
  SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
}

SSL_CTX* ClientContext(TlsSuite suite) {
  auto make = [](const char* suites) {
    SSL_CTX* c = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_min_proto_version(c, TLS1_3_VERSION);
    if (SSL_CTX_set1_groups_list(c, kGroup) != 1) std::abort();
    if (suites != nullptr && SSL_CTX_set_ciphersuites(c, suites) != 1) std::abort();
    TrustTestRoot(c);
    return c;
  };
  // Both contexts are built on the first call, whichever suite it asks for, and then shared by
  // later clients. Loading the root therefore costs the first connection only.
  static SSL_CTX* default_ctx = make(nullptr);
  static SSL_CTX* chacha_ctx = make("TLS_CHACHA20_POLY1305_SHA256");
  return suite == TlsSuite::kChaCha20 ? chacha_ctx : default_ctx;
}

}  // namespace

// Once the constructor has started the thread, the connections and both buffers are used by that
// thread alone, so they need no lock.
struct TlsReferenceServer::State {
  struct Connection {
    int fd;
    SSL* ssl;
  };
  SSL_CTX* ctx = nullptr;
  int listen_fd = -1;
  clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
  std::vector<Connection> connections;
  // The longest pattern answered so far: shorter answers are its prefixes.
  std::string pattern;
  std::string scratch;

  void Serve() {
    std::vector<pollfd> fds;
    for (;;) {
      // Rebuilt every round so that slot 0 is the listener and slot i belongs to connections[i -
      // 1].
      fds.assign(1, pollfd{listen_fd, POLLIN, 0});
      for (const Connection& c : connections) fds.push_back(pollfd{c.fd, POLLIN, 0});
      if (poll(fds.data(), fds.size(), -1) <= 0) continue;
      // Connections first: a new one's handshake blocks this thread until it is done.
      for (size_t i = fds.size() - 1; i >= 1; --i) {
        if (fds[i].revents == 0) continue;
        Connection& c = connections[i - 1];
        bool open;
        // Bytes that OpenSSL has already decrypted no longer show up in poll. If two requests
        // arrive in one record, the second would wait for new socket traffic unless it were
        // answered here.
        do {
          open = Answer(c.ssl);
        } while (open && SSL_pending(c.ssl) > 0);
        if (!open) {
          SSL_free(c.ssl);
          close(c.fd);
          // The loop runs from the last slot down, so erasing shifts only connections already
          // visited and the indexes still to come stay right.
          connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i - 1));
        }
      }
      if ((fds[0].revents & POLLIN) != 0) Accept();
    }
  }

  void Accept() {
    const int fd = accept(listen_fd, nullptr, nullptr);
    if (fd < 0) return;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    // A failed handshake drops this connection only; the server goes on serving the others.
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      close(fd);
      return;
    }
    connections.push_back(Connection{fd, ssl});
  }

  // One request and its answer; false when the connection ended.
  bool Answer(SSL* ssl) {
    uint32_t n;
    if (!ReadAll(ssl, &n, sizeof(n))) return false;
    std::string request(ntohl(n), '\0');
    if (!ReadAll(ssl, request.data(), request.size())) return false;
    // Searching from position 0 only makes this a prefix test. A request without the prefix is
    // echoed back unchanged.
    if (request.rfind("size:", 0) != 0) {
      return WriteMessage(ssl, request.data(), request.size(), &scratch);
    }
    const size_t size = std::strtoull(request.c_str() + 5, nullptr, 10);
    // The pattern only grows: after "size:1000", a "size:10" request sends the first 10 bytes of
    // the stored one without generating anything.
    if (size > pattern.size()) pattern = net::test::AnsweringStream::AnswerFor(request);
    return WriteMessage(ssl, pattern.data(), size, &scratch);
  }
};

TlsReferenceServer& TlsReferenceServer::Get() {
  // A client that closes first must not end the run through SIGPIPE on the server's write.
  static TlsReferenceServer* server = (signal(SIGPIPE, SIG_IGN), new TlsReferenceServer());
  return *server;
}

TlsReferenceServer::TlsReferenceServer() : state_(new State) {
  state_->ctx = ServerContext();
  state_->listen_fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is left at zero, so the kernel picks a free one and getsockname reads it back for the
  // clients.
  bind(state_->listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  socklen_t len = sizeof(addr);
  getsockname(state_->listen_fd, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  listen(state_->listen_fd, 64);
  std::thread thread([state = state_] { state->Serve(); });
  // Must come before detach, after which the thread object no longer holds a handle to ask about.
  pthread_getcpuclockid(thread.native_handle(), &state_->clock);
  thread.detach();
}

// The stored clock id names the server's thread, so another thread can read its time; the cost of
// some work is the difference of two calls. For example, 2 s and 345,678,900 ns give 2345678.
int64_t TlsReferenceServer::ThreadCpuMicros() const {
  timespec ts{};
  clock_gettime(state_->clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

TlsReferenceClient::TlsReferenceClient(TlsSuite suite) {
  const uint16_t port = TlsReferenceServer::Get().port();
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
  // Created even when the TCP connect failed, so the destructor has an object to release;
  // connected_ ends up true only if both TCP and TLS succeeded.
  ssl_ = SSL_new(ClientContext(suite));
  SSL_set_fd(ssl_, fd_);
  connected_ = connected_ && SSL_connect(ssl_) == 1;
}

TlsReferenceClient::~TlsReferenceClient() {
  // Sends the closing alert without waiting for the peer's. The descriptor is closed separately
  // because SSL_set_fd does not hand over its ownership.
  SSL_shutdown(ssl_);
  SSL_free(ssl_);
  close(fd_);
}

std::string TlsReferenceClient::cipher() const { return SSL_get_cipher_name(ssl_); }

std::string TlsReferenceClient::group() const {
  const char* name = SSL_group_to_name(ssl_, SSL_get_negotiated_group(ssl_));
  return name != nullptr ? name : "";
}

bool TlsReferenceClient::Send(const std::string& request) {
  return connected_ && WriteMessage(ssl_, request.data(), request.size(), &scratch_);
}

// One request at a time: the call blocks until the whole answer is in. An answer of length zero
// also returns an empty string.
std::string TlsReferenceClient::Request(const std::string& request) {
  uint32_t n;
  if (!Send(request) || !ReadAll(ssl_, &n, sizeof(n))) return std::string();
  std::string answer(ntohl(n), '\0');
  if (!ReadAll(ssl_, answer.data(), answer.size())) return std::string();
  return answer;
}

size_t TlsReferenceClient::Fetch(const std::string& request) {
  uint32_t n;
  if (!Send(request) || !ReadAll(ssl_, &n, sizeof(n))) return 0;
  const size_t total = ntohl(n);
  // The framed request has already been sent from this buffer, so it can be reused for reading.
  scratch_.resize(1 << 16);
  // Each read is capped at what is left of this answer, so nothing of a later message is consumed.
  // An answer of 100000 bytes takes several reads, none above 65536.
  for (size_t left = total; left > 0;) {
    const int r =
        SSL_read(ssl_, scratch_.data(), static_cast<int>(std::min(left, scratch_.size())));
    if (r <= 0) return 0;
    left -= static_cast<size_t>(r);
  }
  return total;
}

}  // namespace bench
