// The client's handling of a server's certificate chain and config signature: the chain
// codec, DER parsing and chain verification on whatever the peer sends. A second mode
// presents a chain the verifier trusts (the test authority's, made when the fuzzer starts),
// so that what follows the chain's verification (host names, the config signature) sees
// the fuzzed host, config and signature too.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quic/crypto/x509_proof_verifier.h"
#include "quic/test_tools/test_certificates.h"

namespace {

// Bits of the first byte.
constexpr uint8_t kNumericHost = 1;
constexpr uint8_t kTrustedChain = 2;
constexpr uint8_t kExtraCertificates = 4;  // trusted mode: the fuzzed chain follows the leaf
constexpr uint8_t kSignedConfig = 8;       // trusted mode: the leaf's signature, fuzzed by XOR
constexpr uint8_t kOtherHost = 16;

void TrustedChain(const std::string& host, base::StringPiece config, base::StringPiece mask,
                  const std::vector<std::string>& extra, uint8_t mode) {
  static net::X509ProofVerifier* verifier = [] {
    std::string error;
    return net::X509ProofVerifier::FromPem(net::test::DefaultTestAuthority().root_pem(), &error)
        .release();
  }();
  if (verifier == nullptr) __builtin_trap();  // the test root must load
  const net::test::TestProofSource& source = net::test::DefaultTestProofSource();
  std::vector<std::string> certs = source.chain();
  if ((mode & kExtraCertificates) != 0) certs.insert(certs.end(), extra.begin(), extra.end());
  std::string signature = mask.as_string();
  if ((mode & kSignedConfig) != 0) {
    signature = source.SignServerConfig(config);
    for (size_t i = 0; i < mask.size() && i < signature.size(); ++i) signature[i] ^= mask[i];
  }
  std::string details;
  const bool ok = verifier->VerifyProof(host, config.as_string(), certs, signature, &details);
  // The untouched signature of the config, by the trusted leaf, for a host it names.
  if ((mode & (kSignedConfig | kExtraCertificates | kOtherHost)) == kSignedConfig &&
      mask.find_first_not_of('\0') == base::StringPiece::npos && !ok)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static net::X509ProofVerifier* verifier = [] {
    std::string error;
    return net::X509ProofVerifier::WithSystemRoots(&error).release();
  }();
  if (size < 2) return 0;
  // The first byte picks the mode and the host form, the second how much of the rest is the
  // signature.
  const uint8_t mode = data[0];
  const std::string host = (mode & kOtherHost) != 0     ? "other.example"
                           : (mode & kNumericHost) != 0 ? "127.0.0.1"
                                                        : "server.example";
  const size_t signature_length = data[1] % (size - 1);
  const char* rest = reinterpret_cast<const char*>(data + 2);
  const size_t rest_length = size - 2;
  const base::StringPiece signature(rest, std::min(signature_length, rest_length));
  const base::StringPiece encoded(rest + signature.size(), rest_length - signature.size());
  std::vector<std::string> certs;
  const bool parsed = net::ParseCertificateChain(encoded, &certs);
  if (parsed && net::EncodeCertificateChain(certs) != encoded.as_string()) __builtin_trap();
  if ((mode & kTrustedChain) != 0) {
    // The rest after the signature is the server config (and, parsed, extra certificates).
    TrustedChain(host, encoded, signature, parsed ? certs : std::vector<std::string>(), mode);
    return 0;
  }
  if (parsed && verifier != nullptr) {
    std::string details;
    verifier->VerifyProof(host, "config", certs, signature, &details);
  }
  return 0;
}
