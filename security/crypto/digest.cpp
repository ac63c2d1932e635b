/*
 * Computes one-pass digests and AES-CMACs through OpenSSL's EVP interface and loads the legacy
 * provider on request. SM3 is a fixed-algorithm front to HashMessage. Arguments are checked before
 * OpenSSL is called, and *outLen is written only on success.
 */
#include "security/crypto/digest.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/obj_mac.h>
#include <openssl/provider.h>

#include "security/qzca_codes.h"

namespace qzca {

namespace {

// Null for an identifier outside these four is what makes HashMessage return -1.
const EVP_MD* digestOf(int id) {
  switch (id) {
    case NID_md5: return EVP_md5();
    case NID_sha1: return EVP_sha1();
    case NID_sha256: return EVP_sha256();
    case NID_sm3: return EVP_sm3();
    default: return nullptr;
  }
}

// The header repeats OpenSSL's numbers so that its users need no OpenSSL include; a mismatch stops
// the build here.
static_assert(kDigestMd5 == NID_md5 && kDigestSha1 == NID_sha1 &&
              kDigestSha256 == NID_sha256 && kDigestSm3 == NID_sm3);

}  // namespace

int HashMessage(int digestId, const unsigned char* msg, int msgLen, unsigned char* out,
                int* outLen) {
  const EVP_MD* md = digestOf(digestId);
  if (!md || msgLen < 0 || (msgLen > 0 && !msg) || !out || !outLen) return -1;
  unsigned int n = 0;
  // A null msg is accepted with length 0, and OpenSSL then gets a valid pointer instead.
  static const unsigned char empty = 0;
  if (EVP_Digest(msgLen > 0 ? msg : &empty, static_cast<size_t>(msgLen), out, &n, md,
                 nullptr) != 1)
    return -1;
  *outLen = static_cast<int>(n);
  return 1;
}

int SM3(const unsigned char* msg, int msgLen, unsigned char* out) {
  int n = 0;
  return HashMessage(kDigestSm3, msg, msgLen, out, &n);
}

int CMAC_Message(const unsigned char* key, int keyLen, const unsigned char* msg, int msgLen,
                 unsigned char* out, int* outLen) {
  // The key length alone picks the cipher, and a bad one is reported before the other arguments
  // are looked at.
  const char* cipher = keyLen == 16   ? "AES-128-CBC"
                       : keyLen == 24 ? "AES-192-CBC"
                       : keyLen == 32 ? "AES-256-CBC"
                                      : nullptr;
  if (!cipher || !key) return QZCA_SYMM_KEY_LENGTH;
  if (msgLen < 0 || (msgLen > 0 && !msg) || !out || !outLen) return -1;
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "CMAC", nullptr);
  EVP_MAC_CTX* ctx = mac ? EVP_MAC_CTX_new(mac) : nullptr;
  // The context holds its own reference to the algorithm.
  EVP_MAC_free(mac);
  if (!ctx) return -1;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_CIPHER, const_cast<char*>(cipher), 0),
      OSSL_PARAM_construct_end()};
  size_t n = 0;
  int r = EVP_MAC_init(ctx, key, static_cast<size_t>(keyLen), params);
  // An empty message goes straight to final, as CMAC is defined for it.
  if (r == 1 && msgLen > 0) r = EVP_MAC_update(ctx, msg, static_cast<size_t>(msgLen));
  if (r == 1) r = EVP_MAC_final(ctx, out, &n, 16);
  EVP_MAC_CTX_free(ctx);
  if (r == 1) *outLen = static_cast<int>(n);
  return r;
}

void loadLegacyProvider() {
  // Loaded once for the life of the process. Each load holds a reference that
  // only an unload gives back: without one, OpenSSL's clean-up at exit leaves
  // the legacy provider's library context behind. This object is made after
  // OpenSSL has registered its clean-up, so it is gone before that runs.
  struct Providers {
    OSSL_PROVIDER* base = OSSL_PROVIDER_load(nullptr, "default");
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    ~Providers() {
      if (legacy) OSSL_PROVIDER_unload(legacy);
      if (base) OSSL_PROVIDER_unload(base);
    }
  };
  // Built by the first call, even with several threads; later calls do nothing.
  static const Providers providers;
  (void)providers;
}

}  // namespace qzca
