// Opens the payload of a packet at one encryption level.
#ifndef QUIC_CRYPTO_QUIC_DECRYPTER_H_
#define QUIC_CRYPTO_QUIC_DECRYPTER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quic/crypto/core_types_shim.h"

// The server's 32-byte nonce that turns a preliminary key into the final one.
using DiversificationNonce = uint8_t[32];

class QuicDecrypter {
 public:
  virtual ~QuicDecrypter() = default;

  // A new decrypter for the AEAD tag ("CC20" only), without key or nonce
  // prefix; nothing for any other tag. The caller owns the result.
  static QuicDecrypter* Create(QuicTag algorithm);

  virtual bool SetKey(std::string_view key) = 0;
  virtual bool SetNoncePrefix(std::string_view nonce_prefix) = 0;

  // Installs a key that a later diversification nonce changes; until then no
  // packet opens.
  virtual bool SetPreliminaryKey(std::string_view key) = 0;
  virtual bool SetDiversificationNonce(const DiversificationNonce& nonce) = 0;

  virtual bool DecryptPacket(QuicVersion version, QuicPacketNumber packet_number,
                             std::string_view associated_data, std::string_view ciphertext,
                             char* output, size_t* output_length, size_t max_output_length) = 0;

  virtual const char* cipher_name() const = 0;
  virtual uint32_t cipher_id() const = 0;
  virtual std::string_view GetKey() const = 0;
  virtual std::string_view GetNoncePrefix() const = 0;

  // The key and nonce prefix that a diversification nonce makes of a
  // preliminary key and prefix: the server write key and IV of an HKDF over
  // key | prefix, salted with the nonce.
  static void DiversifyPreliminaryKey(std::string_view preliminary_key,
                                      std::string_view nonce_prefix,
                                      const DiversificationNonce& nonce, size_t key_size,
                                      size_t nonce_prefix_size, std::string* out_key,
                                      std::string* out_nonce_prefix);
};

#endif  // QUIC_CRYPTO_QUIC_DECRYPTER_H_
