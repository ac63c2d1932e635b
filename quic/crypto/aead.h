// Authenticated encryption of the crypto facade: ChaCha20-Poly1305 over OpenSSL
// with a tag that may be cut short (QUIC sends 12 of its 16 bytes).
#ifndef QUIC_CRYPTO_AEAD_H_
#define QUIC_CRYPTO_AEAD_H_

#include <cstddef>
#include <cstdint>

struct evp_cipher_ctx_st;

namespace qssl {

// An AEAD algorithm; instances live for the whole process.
struct EVP_AEAD;

// Tag length 0 at init asks for the algorithm's full tag.
inline constexpr size_t kAeadDefaultTagLength = 0;

const EVP_AEAD* EVP_aead_chacha20_poly1305();
size_t EVP_AEAD_key_length(const EVP_AEAD* aead);
size_t EVP_AEAD_nonce_length(const EVP_AEAD* aead);
size_t EVP_AEAD_max_overhead(const EVP_AEAD* aead);
size_t EVP_AEAD_max_tag_len(const EVP_AEAD* aead);

// A keyed AEAD. The cipher contexts are keyed once at init and only get a new
// nonce per packet: where the cipher takes a whole nonce as a parameter (checked
// once per process against a full set-up), without re-initialising the context.
// A context is used by one thread at a time.
struct EVP_AEAD_CTX {
  const EVP_AEAD* aead = nullptr;
  size_t tag_len = 0;
  evp_cipher_ctx_st* seal_ctx = nullptr;
  evp_cipher_ctx_st* open_ctx = nullptr;
  bool nonce_by_parameter = false;
};

void EVP_AEAD_CTX_zero(EVP_AEAD_CTX* ctx);

// Keys ctx (a zeroed or initialised one; the old key is dropped); tag_len is 1
// to the algorithm's tag size, or kAeadDefaultTagLength. Returns 1 on success;
// on failure ctx is left zeroed and the reason is on the error queue.
int EVP_AEAD_CTX_init(EVP_AEAD_CTX* ctx, const EVP_AEAD* aead, const uint8_t* key, size_t key_len,
                      size_t tag_len, void* unused_engine);

// Frees what init made and zeroes ctx; safe on a zeroed context.
void EVP_AEAD_CTX_cleanup(EVP_AEAD_CTX* ctx);

// Seals in into out as ciphertext followed by the tag. out may equal in but must
// not partly overlap it or ad. Returns 1 and the written length, or 0 with
// nothing reported written.
int EVP_AEAD_CTX_seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
                      const uint8_t* nonce, size_t nonce_len, const uint8_t* in, size_t in_len,
                      const uint8_t* ad, size_t ad_len);

// Opens ciphertext-and-tag in into out. On a bad tag nothing of the plaintext is
// left in out. Same aliasing rules as seal.
int EVP_AEAD_CTX_open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
                      const uint8_t* nonce, size_t nonce_len, const uint8_t* in, size_t in_len,
                      const uint8_t* ad, size_t ad_len);

// Owns one context for its lifetime.
class ScopedEVPAEADCtx {
 public:
  ScopedEVPAEADCtx() { EVP_AEAD_CTX_zero(&ctx_); }
  ~ScopedEVPAEADCtx() { EVP_AEAD_CTX_cleanup(&ctx_); }
  ScopedEVPAEADCtx(const ScopedEVPAEADCtx&) = delete;
  ScopedEVPAEADCtx& operator=(const ScopedEVPAEADCtx&) = delete;

  EVP_AEAD_CTX* get() { return &ctx_; }
  const EVP_AEAD_CTX* get() const { return &ctx_; }

 private:
  EVP_AEAD_CTX ctx_;
};

}  // namespace qssl

#endif  // QUIC_CRYPTO_AEAD_H_
