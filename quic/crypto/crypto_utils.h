// Static operations of the handshake: the key schedule with its diversification
// modes, the client nonce, keying-material export, handshake failure names and
// the per-packet payload cookie.
#ifndef QUIC_CRYPTO_CRYPTO_UTILS_H_
#define QUIC_CRYPTO_CRYPTO_UTILS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "quic/base/string_piece.h"
#include "quic/core/crypto/crypto_handshake_message.h"
#include "quic/core/crypto/handshake_failure_reason.h"
#include "quic/core/crypto/quic_decrypter.h"
#include "quic/core/crypto/quic_encrypter.h"
#include "quic/core/quic_error_codes.h"
#include "quic/core/quic_random.h"
#include "quic/core/quic_tag.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"
#include "quic/core/quic_versions.h"

namespace net {

// An encrypter and a decrypter made together by the key schedule; either may be empty.
struct CrypterPair {
  CrypterPair();
  ~CrypterPair();
  std::unique_ptr<QuicEncrypter> encrypter;
  std::unique_ptr<QuicDecrypter> decrypter;
};

class CryptoUtils {
 public:
  // How the derived keys are installed.
  class Diversification {
   public:
    enum Mode {
      NEVER = 0,    // final as derived
      PENDING = 1,  // the client's decrypter waits for the server's nonce
      NOW = 2,      // the server diversifies its write key at once
    };

    static Diversification Never() { return Diversification(NEVER, nullptr); }
    static Diversification Pending() { return Diversification(PENDING, nullptr); }
    static Diversification Now(DiversificationNonce* nonce) { return Diversification(NOW, nonce); }

    Mode mode() const { return mode_; }
    // Meant for NOW only.
    DiversificationNonce* nonce() const;

   private:
    Diversification(Mode mode, DiversificationNonce* nonce) : mode_(mode), nonce_(nonce) {}
    Mode mode_;
    DiversificationNonce* nonce_;
  };

  CryptoUtils() = delete;

  // A 32-byte nonce: the UNIX time in seconds (4 bytes, most significant first),
  // the orbit when it is exactly 8 bytes, then random bytes.
  static void GenerateNonce(QuicWallTime now, QuicRandom* random_generator, base::StringPiece orbit,
                            std::string* nonce);

  // Derives the keys for the AEAD tag and installs them into a new pair. Fails
  // for a tag without crypters, a wrong mode for the perspective, or a setter
  // that refuses its value.
  static bool DeriveKeys(base::StringPiece premaster_secret, QuicTag aead,
                         base::StringPiece client_nonce, base::StringPiece server_nonce,
                         const std::string& hkdf_input, Perspective perspective,
                         Diversification diversification, CrypterPair* crypters,
                         std::string* subkey_secret);

  static bool ExportKeyingMaterial(base::StringPiece subkey_secret, base::StringPiece label,
                                   base::StringPiece context, size_t result_len,
                                   std::string* result);

  // FNV-1a 64-bit hash of the leaf certificate.
  static uint64_t ComputeLeafCertHash(base::StringPiece cert);

  // The SHA-256 digest of the message serialised for the perspective.
  static void HashHandshakeMessage(const CryptoHandshakeMessage& message, std::string* output,
                                   Perspective perspective);

  // Checks a server hello ("SHLO") against the versions the connection
  // negotiated; an empty list accepts any version list.
  static QuicErrorCode ValidateServerHello(const CryptoHandshakeMessage& server_hello,
                                           const QuicVersionVector& negotiated_versions,
                                           std::string* error_details);

  // A server's check of a client hello ("CHLO") against a downgrade.
  static QuicErrorCode ValidateClientHello(const CryptoHandshakeMessage& client_hello,
                                           QuicVersion version,
                                           const QuicVersionVector& supported_versions,
                                           std::string* error_details);

  static const char* HandshakeFailureReasonToString(HandshakeFailureReason reason);

  static uint64_t payload_cookie_hash(uint64_t connection_id, uint16_t a, uint16_t b, int flag);
  static uint64_t generate_payload_cookie(uint64_t connection_id, uint16_t p, uint16_t v);
};

}  // namespace net

#endif  // QUIC_CRYPTO_CRYPTO_UTILS_H_
