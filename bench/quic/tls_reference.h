// TCP with TLS 1.3 (OpenSSL) on loopback, the reference the QUIC benchmarks measure against.
// Like for like with the QUIC test server and client: one server thread for the whole run serves
// every connection, both ends agree on X25519 (QUIC's key exchange), the server presents the QUIC
// test server's chain and the client checks it against the same root, and requests and answers
// are length-prefixed, a "size:N" request getting N bytes of the test server's pattern.
#ifndef BENCH_QUIC_TLS_REFERENCE_H_
#define BENCH_QUIC_TLS_REFERENCE_H_

#include <cstddef>
#include <cstdint>
#include <string>

typedef struct ssl_st SSL;

namespace bench {

class TlsReferenceServer {
 public:
  // The process's server, started on first use; it lives until the process ends.
  static TlsReferenceServer& Get();
  uint16_t port() const { return port_; }
  // CPU time of the server's thread so far, in microseconds.
  int64_t ThreadCpuMicros() const;

 private:
  TlsReferenceServer();
  struct State;
  State* state_;
  uint16_t port_ = 0;
};

// The suites a client offers: the library's default list, or only the AEAD the QUIC transport
// seals with.
enum class TlsSuite { kDefault, kChaCha20 };

class TlsReferenceClient {
 public:
  explicit TlsReferenceClient(TlsSuite suite = TlsSuite::kDefault);
  ~TlsReferenceClient();
  TlsReferenceClient(const TlsReferenceClient&) = delete;
  TlsReferenceClient& operator=(const TlsReferenceClient&) = delete;

  bool connected() const { return connected_; }
  // The suite and the group the handshake settled on.
  std::string cipher() const;
  std::string group() const;
  // The whole answer; empty when the connection failed.
  std::string Request(const std::string& request);
  // Reads the answer into one reused buffer and keeps none of it, as a receiver that hands
  // each piece on would; returns the bytes read, or 0 when the connection failed.
  size_t Fetch(const std::string& request);

 private:
  bool Send(const std::string& request);
  int fd_ = -1;
  SSL* ssl_ = nullptr;
  bool connected_ = false;
  std::string scratch_;
};

}  // namespace bench

#endif  // BENCH_QUIC_TLS_REFERENCE_H_
