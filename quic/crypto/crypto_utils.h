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
#include "quic/core/quic_random.h"
#include "quic/core/quic_tag.h"
#include "quic/core/quic_time.h"
#include "quic/core/quic_types.h"
#include "quic/crypto/quic_decrypter.h"
#include "quic/crypto/quic_encrypter.h"

namespace net {

// An encrypter and a decrypter made together by the key schedule; either may be empty.
struct CrypterPair {
  CrypterPair();
  ~CrypterPair();
  std::unique_ptr<QuicEncrypter> encrypter;
  std::unique_ptr<QuicDecrypter> decrypter;
};

// The reasons a server lists in a rejection.
enum HandshakeFailureReason : uint32_t {
  HANDSHAKE_OK = 0,
  CLIENT_NONCE_UNKNOWN_FAILURE = 1,
  CLIENT_NONCE_INVALID_FAILURE = 2,
  CLIENT_NONCE_NOT_UNIQUE_FAILURE = 3,
  CLIENT_NONCE_INVALID_ORBIT_FAILURE = 4,
  CLIENT_NONCE_INVALID_TIME_FAILURE = 5,
  CLIENT_NONCE_STRIKE_REGISTER_TIMEOUT = 6,
  CLIENT_NONCE_STRIKE_REGISTER_FAILURE = 7,
  SERVER_NONCE_DECRYPTION_FAILURE = 8,
  SERVER_NONCE_INVALID_FAILURE = 9,
  SERVER_NONCE_NOT_UNIQUE_FAILURE = 10,
  SERVER_NONCE_INVALID_TIME_FAILURE = 11,
  SERVER_CONFIG_INCHOATE_HELLO_FAILURE = 12,
  SERVER_CONFIG_UNKNOWN_CONFIG_FAILURE = 13,
  SOURCE_ADDRESS_TOKEN_INVALID_FAILURE = 14,
  SOURCE_ADDRESS_TOKEN_DECRYPTION_FAILURE = 15,
  SOURCE_ADDRESS_TOKEN_PARSE_FAILURE = 16,
  SOURCE_ADDRESS_TOKEN_DIFFERENT_IP_ADDRESS_FAILURE = 17,
  SOURCE_ADDRESS_TOKEN_CLOCK_SKEW_FAILURE = 18,
  SOURCE_ADDRESS_TOKEN_EXPIRED_FAILURE = 19,
  SERVER_NONCE_REQUIRED_FAILURE = 20,
  INVALID_EXPECTED_LEAF_CERTIFICATE = 21,
  MAX_FAILURE_REASON = 22,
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
  static void GenerateNonce(QuicWallTime now, QuicRandom* random_generator,
                            base::StringPiece orbit, std::string* nonce);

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

  static const char* HandshakeFailureReasonToString(HandshakeFailureReason reason);

  static uint64_t payload_cookie_hash(uint64_t connection_id, uint16_t a, uint16_t b, int flag);
  static uint64_t generate_payload_cookie(uint64_t connection_id, uint16_t p, uint16_t v);
};

}  // namespace net

#endif  // QUIC_CRYPTO_CRYPTO_UTILS_H_
