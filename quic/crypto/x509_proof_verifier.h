// The client's proof verifier over X.509: the server's certificate chain must lead to one of
// the trusted roots and name the host the client asked for, and the leaf key must have signed
// the server config. The chain travels as a list of entries, each a 3-byte big-endian length
// followed by one DER certificate, leaf first.
#ifndef QUIC_CRYPTO_X509_PROOF_VERIFIER_H_
#define QUIC_CRYPTO_X509_PROOF_VERIFIER_H_

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "quic/base/string_piece.h"
#include "quic/core/crypto/proof_verifier.h"

namespace net {

// Splits an encoded chain of any length. False (and `certs` empty) on an empty chain, a
// truncated entry or an empty certificate.
bool ParseCertificateChain(base::StringPiece encoded, std::vector<std::string>* certs);
std::string EncodeCertificateChain(const std::vector<std::string>& certs);

// The bytes a server signs: a label, so the signature can serve no other purpose, then the
// serialised server config.
std::string ServerConfigSignedData(base::StringPiece server_config);

class X509ProofVerifier : public ProofVerifier {
 public:
  // Trusts the certificates of a PEM file. Null, with the reason in `error`, when the file
  // cannot be read or holds no certificate.
  static std::unique_ptr<X509ProofVerifier> FromPemFile(const std::string& path,
                                                        std::string* error);
  static std::unique_ptr<X509ProofVerifier> FromPem(base::StringPiece pem, std::string* error);
  // Trusts the system's roots.
  static std::unique_ptr<X509ProofVerifier> WithSystemRoots(std::string* error);

  ~X509ProofVerifier() override;

  bool VerifyProof(const std::string& hostname, base::StringPiece server_config,
                   const std::vector<std::string>& certs, base::StringPiece signature,
                   std::string* error_details) override;

 private:
  struct Impl;
  explicit X509ProofVerifier(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace net

#endif  // QUIC_CRYPTO_X509_PROOF_VERIFIER_H_
