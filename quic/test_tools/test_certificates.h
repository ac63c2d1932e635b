// Certificates for tests and benchmarks, made when a test process first asks for them: a root
// authority, leaves it issues (host names, validity chosen per test) and their signing keys.
// Nothing here is stored on disk unless a test writes the root out itself.
#ifndef QUIC_TEST_TOOLS_TEST_CERTIFICATES_H_
#define QUIC_TEST_TOOLS_TEST_CERTIFICATES_H_

#include <memory>
#include <string>
#include <vector>

#include "quic/base/string_piece.h"
#include "quic/core/crypto/proof_verifier.h"

namespace net {
namespace test {

struct TestCertificateOptions {
  // The leaf's subject alternative names, in OpenSSL's "DNS:…,IP:…" form.
  std::string subject_alt_names = "DNS:server.example,IP:127.0.0.1";
  // Validity, in seconds from now.
  long valid_from = -3600;
  long valid_until = 86400;
  // Authorities between the root and the leaf, each issued by the one before; the chain lists
  // them after the leaf, nearest first.
  int intermediates = 0;
};

// A leaf key and the chain (leaf first, DER) that certifies it.
class TestProofSource {
 public:
  ~TestProofSource();
  const std::vector<std::string>& chain() const { return chain_; }
  // The leaf key's signature over the server config, as the client checks it.
  std::string SignServerConfig(base::StringPiece server_config) const;
  // The leaf key in PEM, for a reference server of another protocol that signs with it.
  std::string private_key_pem() const;

 private:
  friend class TestCertificateAuthority;
  struct Key;
  TestProofSource(std::unique_ptr<Key> key, std::vector<std::string> chain);
  std::unique_ptr<Key> key_;
  std::vector<std::string> chain_;
};

class TestCertificateAuthority {
 public:
  TestCertificateAuthority();  // a fresh root key and self-signed root
  ~TestCertificateAuthority();
  std::string root_pem() const;
  std::unique_ptr<TestProofSource> Issue(const TestCertificateOptions& options = {}) const;
  // A verifier that trusts this authority's root alone.
  std::unique_ptr<ProofVerifier> NewVerifier() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Points the client library's trusted roots at a fresh file holding the default authority's
// root, for tests that go through the library's interface; restores the setting and removes
// the file when it ends.
class ScopedTrustedTestRoots {
 public:
  ScopedTrustedTestRoots();
  ~ScopedTrustedTestRoots();
  ScopedTrustedTestRoots(const ScopedTrustedTestRoots&) = delete;
  ScopedTrustedTestRoots& operator=(const ScopedTrustedTestRoots&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string dir_;
  std::string path_;
  std::string saved_;
};

// The process's authority and the leaf the test server signs with by default.
const TestCertificateAuthority& DefaultTestAuthority();
const TestProofSource& DefaultTestProofSource();
inline std::unique_ptr<ProofVerifier> NewTestProofVerifier() {
  return DefaultTestAuthority().NewVerifier();
}

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_TEST_CERTIFICATES_H_
