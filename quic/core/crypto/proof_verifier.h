// The check of a server's identity during the handshake. A rejection carries the server's
// certificate chain and a signature over its server config; the client keeps the config only
// once both verify, so a server that cannot show a trusted certificate for the host it was
// asked for never gets a full hello.
#ifndef QUIC_CORE_CRYPTO_PROOF_VERIFIER_H_
#define QUIC_CORE_CRYPTO_PROOF_VERIFIER_H_

#include <string>
#include <vector>

#include "quic/base/string_piece.h"

namespace net {

class ProofVerifier {
 public:
  virtual ~ProofVerifier() = default;

  // True when `certs` (DER, leaf first) chains to a trusted root, the leaf is valid now and
  // names `hostname` (a host name or an address literal), and `signature` is the leaf key's
  // signature over `server_config`. False with a reason in `error_details` otherwise.
  virtual bool VerifyProof(const std::string& hostname, base::StringPiece server_config,
                           const std::vector<std::string>& certs, base::StringPiece signature,
                           std::string* error_details) = 0;
};

}  // namespace net

#endif  // QUIC_CORE_CRYPTO_PROOF_VERIFIER_H_
