#include "quic/crypto/aead.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <climits>
#include <cstring>

#include "quic/crypto/ssl_check.h"

namespace qssl {

struct EVP_AEAD {
  const char* cipher_name;
  size_t key_len;
  size_t nonce_len;
  size_t tag_len;
};

namespace {

const EVP_AEAD kChaCha20Poly1305{"ChaCha20-Poly1305", 32, 12, 16};

// Fetched once: an implicit fetch on every init would take the provider lock.
::EVP_CIPHER* FetchCipher(const EVP_AEAD* aead) {
  static ::EVP_CIPHER* chacha = ::EVP_CIPHER_fetch(nullptr, kChaCha20Poly1305.cipher_name, nullptr);
  return aead == &kChaCha20Poly1305 ? chacha : nullptr;
}

const uint8_t* OrEmpty(const uint8_t* p) {
  static const uint8_t kEmpty = 0;
  return p != nullptr ? p : &kEmpty;
}

bool ValidSpan(const void* p, size_t len) { return p != nullptr || len == 0; }

// True when [a, a+a_len) and [b, b+b_len) share a byte but do not start together.
bool PartlyOverlaps(const uint8_t* a, size_t a_len, const uint8_t* b, size_t b_len) {
  if (a == nullptr || b == nullptr || a_len == 0 || b_len == 0 || a == b) return false;
  const auto x = reinterpret_cast<uintptr_t>(a);
  const auto y = reinterpret_cast<uintptr_t>(b);
  return x < y + b_len && y < x + a_len;
}

bool Overlaps(const uint8_t* a, size_t a_len, const uint8_t* b, size_t b_len) {
  return PartlyOverlaps(a, a_len, b, b_len) || (a == b && a != nullptr && a_len && b_len);
}

::EVP_CIPHER_CTX* NewKeyedContext(::EVP_CIPHER* cipher, const uint8_t* key, bool encrypt) {
  ::EVP_CIPHER_CTX* c = ::EVP_CIPHER_CTX_new();
  if (c == nullptr) return nullptr;
  if (::EVP_CipherInit_ex(c, cipher, nullptr, key, nullptr, encrypt ? 1 : 0) != 1) {
    ::EVP_CIPHER_CTX_free(c);
    return nullptr;
  }
  return c;
}

// Checks shared by seal and open; in_len is what the cipher processes.
bool CheckCall(const EVP_AEAD_CTX* ctx, const uint8_t* out, size_t* out_len, const uint8_t* nonce,
               size_t nonce_len, const uint8_t* in, size_t in_len, const uint8_t* ad, size_t ad_len,
               size_t out_bytes) {
  if (ctx == nullptr || ctx->aead == nullptr || out_len == nullptr || !ValidSpan(out, out_bytes) ||
      !ValidSpan(in, in_len) || !ValidSpan(ad, ad_len) || nonce == nullptr) {
    QSSL_RAISE(ERR_R_PASSED_NULL_PARAMETER);
    return false;
  }
  if (nonce_len != ctx->aead->nonce_len) {
    QSSL_RAISE(EVP_R_INVALID_IV_LENGTH);
    return false;
  }
  if (in_len > INT_MAX || ad_len > INT_MAX) {
    QSSL_RAISE(EVP_R_INVALID_LENGTH);
    return false;
  }
  if (PartlyOverlaps(out, out_bytes, in, in_len) || Overlaps(out, out_bytes, ad, ad_len)) {
    QSSL_RAISE(EVP_R_PARTIALLY_OVERLAPPING);
    return false;
  }
  return true;
}

// The tag moves through the cipher's parameters directly: the control call would only translate
// itself into the same parameter list, on every packet.
struct TagParams {
  TagParams(uint8_t* tag, size_t len)
      : list{::OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG, tag, len),
             OSSL_PARAM_END} {}
  OSSL_PARAM list[2];
};

// Starts a message under `nonce`; for opening, `tag` is the tag to expect. With the nonce as a
// parameter, the fixed-IV parameter of a whole nonce's length sets all of it and the previous
// message's final step has left the authenticator ready for a new one, so the context is not
// set up again (about a seventh of the cost of opening a datagram); the expected tag goes in the
// same list.
bool StartMessage(::EVP_CIPHER_CTX* c, bool nonce_by_parameter, const uint8_t* nonce,
                  size_t nonce_len, uint8_t* tag, size_t tag_len) {
  if (!nonce_by_parameter) {
    return ::EVP_CipherInit_ex(c, nullptr, nullptr, nullptr, nonce, -1) == 1 &&
           (tag == nullptr || ::EVP_CIPHER_CTX_set_params(c, TagParams(tag, tag_len).list) == 1);
  }
  OSSL_PARAM params[3] = {
      ::OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TLS1_IV_FIXED,
                                          const_cast<uint8_t*>(nonce), nonce_len),
      OSSL_PARAM_END, OSSL_PARAM_END};
  if (tag != nullptr) {
    params[1] = ::OSSL_PARAM_construct_octet_string(OSSL_CIPHER_PARAM_AEAD_TAG, tag, tag_len);
  }
  return ::EVP_CIPHER_CTX_set_params(c, params) == 1;
}

// After a failed message the authenticator may be left mid-message: a full set-up makes the
// context ready for the next one.
void AbandonMessage(::EVP_CIPHER_CTX* c, const uint8_t* nonce) {
  ::EVP_CipherInit_ex(c, nullptr, nullptr, nullptr, nonce, -1);
}

// Seals into out (the ciphertext, then the full tag into `tag`).
bool SealMessage(::EVP_CIPHER_CTX* c, bool nonce_by_parameter, const uint8_t* nonce,
                 size_t nonce_len, const uint8_t* in, size_t in_len, const uint8_t* ad,
                 size_t ad_len, uint8_t* out, uint8_t* tag, size_t tag_len) {
  int len = 0;
  int tail = 0;
  if (StartMessage(c, nonce_by_parameter, nonce, nonce_len, nullptr, 0) &&
      (ad_len == 0 || ::EVP_EncryptUpdate(c, nullptr, &len, ad, static_cast<int>(ad_len)) == 1) &&
      ::EVP_EncryptUpdate(c, out, &len, OrEmpty(in), static_cast<int>(in_len)) == 1 &&
      ::EVP_EncryptFinal_ex(c, out + len, &tail) == 1 &&
      ::EVP_CIPHER_CTX_get_params(c, TagParams(tag, tag_len).list) == 1) {
    return true;
  }
  if (nonce_by_parameter) AbandonMessage(c, nonce);
  return false;
}

// Opens in (without its tag) into out; on a bad tag nothing of the plaintext is left in out.
bool OpenMessage(::EVP_CIPHER_CTX* c, bool nonce_by_parameter, const uint8_t* nonce,
                 size_t nonce_len, const uint8_t* in, size_t in_len, const uint8_t* ad,
                 size_t ad_len, uint8_t* out, uint8_t* tag, size_t tag_len) {
  int len = 0;
  int tail = 0;
  const bool set_up =
      StartMessage(c, nonce_by_parameter, nonce, nonce_len, tag, tag_len) &&
      (ad_len == 0 || ::EVP_DecryptUpdate(c, nullptr, &len, ad, static_cast<int>(ad_len)) == 1);
  const bool decrypted =
      set_up && ::EVP_DecryptUpdate(c, out, &len, OrEmpty(in), static_cast<int>(in_len)) == 1;
  if (decrypted && ::EVP_DecryptFinal_ex(c, out + len, &tail) == 1) return true;
  if (decrypted && in_len > 0) ::OPENSSL_cleanse(out, in_len);
  if (nonce_by_parameter) AbandonMessage(c, nonce);
  return false;
}

// Whether this cipher takes the nonce as a parameter between messages: a message sealed and
// opened that way after another one must match one under a fully set-up context. Checked once
// per process.
bool NonceByParameterWorks(::EVP_CIPHER* cipher) {
  static const bool works = [cipher] {
    const uint8_t key[32] = {0x51, 0x75, 0x69, 0x63};
    const uint8_t nonces[2][12] = {{1}, {0, 0, 0, 0, 9, 8, 7, 6, 5, 4, 3, 2}};
    const uint8_t ad[5] = {0xc1, 0x01, 0x02, 0x03, 0x04};
    uint8_t plain[40];
    for (size_t i = 0; i < sizeof(plain); ++i) plain[i] = static_cast<uint8_t>(i * 7);
    uint8_t expected[sizeof(plain)], expected_tag[16], sealed[sizeof(plain)], tag[16];
    uint8_t opened[sizeof(plain)];
    ::EVP_CIPHER_CTX* reference = NewKeyedContext(cipher, key, true);
    ::EVP_CIPHER_CTX* kept_seal = NewKeyedContext(cipher, key, true);
    ::EVP_CIPHER_CTX* kept_open = NewKeyedContext(cipher, key, false);
    const bool ok =
        reference != nullptr && kept_seal != nullptr && kept_open != nullptr &&
        SealMessage(reference, false, nonces[1], 12, plain, sizeof(plain), ad, sizeof(ad),
                    expected, expected_tag, 16) &&
        SealMessage(kept_seal, false, nonces[0], 12, plain, 8, ad, sizeof(ad), sealed, tag, 16) &&
        SealMessage(kept_seal, true, nonces[1], 12, plain, sizeof(plain), ad, sizeof(ad), sealed,
                    tag, 16) &&
        std::memcmp(sealed, expected, sizeof(sealed)) == 0 &&
        std::memcmp(tag, expected_tag, sizeof(tag)) == 0 &&
        !OpenMessage(kept_open, false, nonces[0], 12, expected, 8, ad, sizeof(ad), opened, tag,
                     16) &&
        OpenMessage(kept_open, true, nonces[1], 12, expected, sizeof(expected), ad, sizeof(ad),
                    opened, expected_tag, 16) &&
        std::memcmp(opened, plain, sizeof(plain)) == 0;
    ::EVP_CIPHER_CTX_free(reference);
    ::EVP_CIPHER_CTX_free(kept_seal);
    ::EVP_CIPHER_CTX_free(kept_open);
    // A cipher without the parameter leaves its refusal on the queue: it is not the caller's.
    ::ERR_clear_error();
    return ok;
  }();
  return works;
}

}  // namespace

const EVP_AEAD* EVP_aead_chacha20_poly1305() { return &kChaCha20Poly1305; }
size_t EVP_AEAD_key_length(const EVP_AEAD* aead) { return aead ? aead->key_len : 0; }
size_t EVP_AEAD_nonce_length(const EVP_AEAD* aead) { return aead ? aead->nonce_len : 0; }
size_t EVP_AEAD_max_overhead(const EVP_AEAD* aead) { return aead ? aead->tag_len : 0; }
size_t EVP_AEAD_max_tag_len(const EVP_AEAD* aead) { return aead ? aead->tag_len : 0; }

void EVP_AEAD_CTX_zero(EVP_AEAD_CTX* ctx) { *ctx = EVP_AEAD_CTX{}; }

int EVP_AEAD_CTX_init(EVP_AEAD_CTX* ctx, const EVP_AEAD* aead, const uint8_t* key, size_t key_len,
                      size_t tag_len, void* /*unused_engine*/) {
  if (ctx == nullptr || aead == nullptr || key == nullptr) {
    QSSL_RAISE(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  // Re-keying a context frees its old cipher contexts.
  EVP_AEAD_CTX_cleanup(ctx);
  if (key_len != aead->key_len) {
    QSSL_RAISE(EVP_R_INVALID_KEY_LENGTH);
    return 0;
  }
  if (tag_len == kAeadDefaultTagLength) tag_len = aead->tag_len;
  if (tag_len > aead->tag_len) {
    QSSL_RAISE(EVP_R_INVALID_LENGTH);
    return 0;
  }
  ::EVP_CIPHER* cipher = FetchCipher(aead);
  if (cipher == nullptr) return 0;
  ::EVP_CIPHER_CTX* seal = NewKeyedContext(cipher, key, true);
  ::EVP_CIPHER_CTX* open = seal != nullptr ? NewKeyedContext(cipher, key, false) : nullptr;
  if (open == nullptr) {
    ::EVP_CIPHER_CTX_free(seal);
    return 0;
  }
  ctx->aead = aead;
  ctx->tag_len = tag_len;
  ctx->seal_ctx = seal;
  ctx->open_ctx = open;
  ctx->nonce_by_parameter = NonceByParameterWorks(cipher);
  return 1;
}

void EVP_AEAD_CTX_cleanup(EVP_AEAD_CTX* ctx) {
  if (ctx == nullptr) return;
  ::EVP_CIPHER_CTX_free(ctx->seal_ctx);
  ::EVP_CIPHER_CTX_free(ctx->open_ctx);
  EVP_AEAD_CTX_zero(ctx);
}

int EVP_AEAD_CTX_seal(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
                      const uint8_t* nonce, size_t nonce_len, const uint8_t* in, size_t in_len,
                      const uint8_t* ad, size_t ad_len) {
  if (!CheckCall(ctx, out, out_len, nonce, nonce_len, in, in_len, ad, ad_len, max_out_len)) {
    return 0;
  }
  const size_t tag_len = ctx->tag_len;
  if (in_len + tag_len < in_len || max_out_len < in_len + tag_len) {
    QSSL_RAISE(EVP_R_BUFFER_TOO_SMALL);
    return 0;
  }
  uint8_t tag[16];
  if (!SealMessage(ctx->seal_ctx, ctx->nonce_by_parameter, nonce, nonce_len, in, in_len, ad,
                   ad_len, out, tag, ctx->aead->tag_len)) {
    return 0;
  }
  std::memcpy(out + in_len, tag, tag_len);
  *out_len = in_len + tag_len;
  return 1;
}

int EVP_AEAD_CTX_open(const EVP_AEAD_CTX* ctx, uint8_t* out, size_t* out_len, size_t max_out_len,
                      const uint8_t* nonce, size_t nonce_len, const uint8_t* in, size_t in_len,
                      const uint8_t* ad, size_t ad_len) {
  if (ctx == nullptr || ctx->aead == nullptr || !ValidSpan(in, in_len)) {
    QSSL_RAISE(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  const size_t tag_len = ctx->tag_len;
  if (in_len < tag_len) {
    QSSL_RAISE(EVP_R_BAD_DECRYPT);
    return 0;
  }
  const size_t plain_len = in_len - tag_len;
  if (!CheckCall(ctx, out, out_len, nonce, nonce_len, in, plain_len, ad, ad_len, max_out_len)) {
    return 0;
  }
  if (max_out_len < plain_len) {
    QSSL_RAISE(EVP_R_BUFFER_TOO_SMALL);
    return 0;
  }
  // The cipher compares the tag in constant time over the length set here.
  uint8_t tag[16];
  std::memcpy(tag, in + plain_len, tag_len);
  if (!OpenMessage(ctx->open_ctx, ctx->nonce_by_parameter, nonce, nonce_len, in, plain_len, ad,
                   ad_len, out, tag, tag_len)) {
    QSSL_RAISE(EVP_R_BAD_DECRYPT);
    return 0;
  }
  *out_len = plain_len;
  return 1;
}

}  // namespace qssl
