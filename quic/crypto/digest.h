// Hashes, HMAC and HKDF of the crypto facade (OpenSSL underneath).
#ifndef QUIC_CRYPTO_DIGEST_H_
#define QUIC_CRYPTO_DIGEST_H_

#include <cstddef>
#include <cstdint>

namespace qssl {

// A hash function; the two instances live for the whole process.
struct EVP_MD;

inline constexpr size_t kSha1DigestLength = 20;
inline constexpr size_t kSha256DigestLength = 32;
inline constexpr size_t kMaxDigestLength = 64;

const EVP_MD* EVP_sha256();
const EVP_MD* EVP_sha1();
size_t DigestLength(const EVP_MD* md);

// HMAC of data under key; writes DigestLength(md) bytes to out and, when
// out_len is given, that length. Returns out, or nullptr on failure.
uint8_t* HMAC(const EVP_MD* md, const void* key, size_t key_len, const uint8_t* data,
              size_t data_len, uint8_t* out, unsigned int* out_len);

// SHA-256 of data into out (32 bytes). Returns out, or nullptr on failure.
uint8_t* SHA256(const uint8_t* data, size_t len, uint8_t* out);

// RFC 5869 extract: the pseudo-random key, DigestLength(md) bytes, into out_key
// (which must hold that many). An empty salt stands for a zero block.
int HKDF_extract(uint8_t* out_key, size_t* out_len, const EVP_MD* md, const uint8_t* secret,
                 size_t secret_len, const uint8_t* salt, size_t salt_len);

// RFC 5869 expand: out_len bytes (at most 255 blocks) from the pseudo-random key.
int HKDF_expand(uint8_t* out, size_t out_len, const EVP_MD* md, const uint8_t* prk, size_t prk_len,
                const uint8_t* info, size_t info_len);

// Extract followed by expand.
int HKDF(uint8_t* out, size_t out_len, const EVP_MD* md, const uint8_t* secret, size_t secret_len,
         const uint8_t* salt, size_t salt_len, const uint8_t* info, size_t info_len);

}  // namespace qssl

#endif  // QUIC_CRYPTO_DIGEST_H_
