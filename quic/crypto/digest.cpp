/*
 * Wraps OpenSSL's digest and MAC calls behind one contract: arguments are checked first, and
 * failure comes back as nullptr or 0. HKDF runs HKDF_extract, a single HMAC call, and hands the
 * resulting key to HKDF_expand, which chains blocks through OpenSSL's EVP_MAC interface. A hash is
 * passed around as a pointer to a constant descriptor, so calls share no mutable state.
 */
#include "quic/crypto/digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>

#include "quic/crypto/ssl_check.h"

namespace qssl {

// The one-shot HMAC uses get and HKDF_expand uses name, so both must denote the same hash; size
// must be its output length, because the block limit of HKDF_expand is computed from it.
struct EVP_MD {
  const ::EVP_MD* (*get)();
  size_t size;
  const char* name;
};

namespace {

const EVP_MD kSha256{&::EVP_sha256, kSha256DigestLength, "SHA256"};
const EVP_MD kSha1{&::EVP_sha1, kSha1DigestLength, "SHA1"};

// Empty inputs may come as null pointers; OpenSSL wants a valid address.
const uint8_t* OrEmpty(const void* p) {
  static const uint8_t kEmpty = 0;
  return p != nullptr ? static_cast<const uint8_t*>(p) : &kEmpty;
}

// A null input is accepted only with length 0; OrEmpty then replaces it before OpenSSL sees it.
bool ValidSpan(const void* p, size_t len) { return p != nullptr || len == 0; }

}  // namespace

const EVP_MD* EVP_sha256() { return &kSha256; }
const EVP_MD* EVP_sha1() { return &kSha1; }
size_t DigestLength(const EVP_MD* md) { return md != nullptr ? md->size : 0; }

uint8_t* HMAC(const EVP_MD* md, const void* key, size_t key_len, const uint8_t* data,
              size_t data_len, uint8_t* out, unsigned int* out_len) {
  if (md == nullptr || out == nullptr || !ValidSpan(key, key_len) || !ValidSpan(data, data_len)) {
    QSSL_RAISE(ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  // OpenSSL takes the key length as an int, so a larger value would not survive the cast below.
  if (key_len > static_cast<size_t>(INT32_MAX)) {
    QSSL_RAISE(EVP_R_INVALID_KEY_LENGTH);
    return nullptr;
  }
  unsigned int len = 0;
  if (::HMAC(md->get(), OrEmpty(key), static_cast<int>(key_len), OrEmpty(data), data_len, out,
             &len) == nullptr) {
    return nullptr;
  }
  if (out_len != nullptr) *out_len = len;
  return out;
}

uint8_t* SHA256(const uint8_t* data, size_t len, uint8_t* out) {
  if (out == nullptr || !ValidSpan(data, len)) {
    QSSL_RAISE(ERR_R_PASSED_NULL_PARAMETER);
    return nullptr;
  }
  unsigned int out_len = 0;
  if (::EVP_Digest(OrEmpty(data), len, out, &out_len, ::EVP_sha256(), nullptr) != 1) {
    return nullptr;
  }
  return out;
}

int HKDF_extract(uint8_t* out_key, size_t* out_len, const EVP_MD* md, const uint8_t* secret,
                 size_t secret_len, const uint8_t* salt, size_t salt_len) {
  if (md == nullptr || out_key == nullptr || !ValidSpan(secret, secret_len) ||
      !ValidSpan(salt, salt_len)) {
    QSSL_RAISE(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  // HMAC pads a short key with zeros, so the empty salt is the zero block.
  unsigned int len = 0;
  if (HMAC(md, salt, salt_len, secret, secret_len, out_key, &len) == nullptr) return 0;
  if (out_len != nullptr) *out_len = len;
  return 1;
}

int HKDF_expand(uint8_t* out, size_t out_len, const EVP_MD* md, const uint8_t* prk, size_t prk_len,
                const uint8_t* info, size_t info_len) {
  if (md == nullptr || !ValidSpan(out, out_len) || !ValidSpan(prk, prk_len) ||
      !ValidSpan(info, info_len)) {
    QSSL_RAISE(ERR_R_PASSED_NULL_PARAMETER);
    return 0;
  }
  const size_t hash_len = md->size;
  // The block counter is one byte starting at 1, which allows 255 blocks: 255 * 32 = 8160 bytes
  // for SHA-256, 5100 for SHA-1.
  if (out_len > 255 * hash_len) {
    QSSL_RAISE(EVP_R_OUTPUT_WOULD_OVERFLOW);
    return 0;
  }
  // T(i) = HMAC(PRK, T(i-1) | info | i), written block by block.
  uint8_t block[kMaxDigestLength];
  size_t done = 0;
  size_t previous_len = 0;
  ::EVP_MAC* mac = ::EVP_MAC_fetch(nullptr, "HMAC", nullptr);
  ::EVP_MAC_CTX* ctx = mac != nullptr ? ::EVP_MAC_CTX_new(mac) : nullptr;
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string("digest", const_cast<char*>(md->name), 0),
      OSSL_PARAM_construct_end(),
  };
  int ok = ctx != nullptr;
  // Each pass restarts the MAC under prk. In the first, previous_len is 0, so the still unset
  // block is not read. With SHA-256 and out_len 42, pass one copies 32 bytes and pass two the
  // remaining 10. An out_len of 0 skips the loop.
  for (uint8_t i = 1; ok && done < out_len; ++i) {
    size_t len = 0;
    ok = ::EVP_MAC_init(ctx, OrEmpty(prk), prk_len, params) == 1 &&
         ::EVP_MAC_update(ctx, block, previous_len) == 1 &&
         ::EVP_MAC_update(ctx, OrEmpty(info), info_len) == 1 && ::EVP_MAC_update(ctx, &i, 1) == 1 &&
         ::EVP_MAC_final(ctx, block, &len, sizeof(block)) == 1;
    if (!ok) break;
    const size_t take = out_len - done < len ? out_len - done : len;
    std::memcpy(out + done, block, take);
    done += take;
    previous_len = len;
  }
  ::OPENSSL_cleanse(block, sizeof(block));
  ::EVP_MAC_CTX_free(ctx);
  ::EVP_MAC_free(mac);
  return ok;
}

int HKDF(uint8_t* out, size_t out_len, const EVP_MD* md, const uint8_t* secret, size_t secret_len,
         const uint8_t* salt, size_t salt_len, const uint8_t* info, size_t info_len) {
  uint8_t prk[kMaxDigestLength];
  size_t prk_len = 0;
  // The && keeps expand from reading prk when extract failed; prk is wiped on either path.
  const int ok = HKDF_extract(prk, &prk_len, md, secret, secret_len, salt, salt_len) &&
                 HKDF_expand(out, out_len, md, prk, prk_len, info, info_len);
  ::OPENSSL_cleanse(prk, sizeof(prk));
  return ok;
}

}  // namespace qssl
