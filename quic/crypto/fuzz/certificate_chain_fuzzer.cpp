// The client's handling of a server's certificate chain and config signature: the chain
// codec, DER parsing and chain verification on whatever the peer sends.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "quic/crypto/x509_proof_verifier.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static net::X509ProofVerifier* verifier = [] {
    std::string error;
    return net::X509ProofVerifier::WithSystemRoots(&error).release();
  }();
  if (size < 2) return 0;
  // The first byte picks the host form, the second how much of the rest is the signature.
  const std::string host = (data[0] & 1) != 0 ? "127.0.0.1" : "server.example";
  const size_t signature_length = data[1] % (size - 1);
  const char* rest = reinterpret_cast<const char*>(data + 2);
  const size_t rest_length = size - 2;
  const base::StringPiece signature(rest, std::min(signature_length, rest_length));
  const base::StringPiece encoded(rest + signature.size(), rest_length - signature.size());
  std::vector<std::string> certs;
  if (!net::ParseCertificateChain(encoded, &certs)) return 0;
  if (net::EncodeCertificateChain(certs) != encoded.as_string()) __builtin_trap();
  if (verifier != nullptr) {
    std::string details;
    verifier->VerifyProof(host, "config", certs, signature, &details);
  }
  return 0;
}
