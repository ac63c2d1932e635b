/*
 * Builds public keys from raw points, reads a key's curve name and derives ECDH secrets with
 * OpenSSL's provider interface. The caller owns the key returned by publicKeyFromPoint.
 */
#include "security/crypto/ec_key_util.h"

#include <openssl/core_names.h>
#include <openssl/param_build.h>

namespace qzca {

EVP_PKEY* publicKeyFromPoint(const char* keyType, const char* curve, const unsigned char* point,
                             size_t pointLen, bool check) {
  if (!keyType || !curve || !point || pointLen == 0) return nullptr;
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  // The builder only has to live until the parameter array is made, and the array until the key
  // is.
  if (bld && OSSL_PARAM_BLD_push_utf8_string(bld, OSSL_PKEY_PARAM_GROUP_NAME, curve, 0) == 1 &&
      OSSL_PARAM_BLD_push_octet_string(bld, OSSL_PKEY_PARAM_PUB_KEY, point, pointLen) == 1)
    params = OSSL_PARAM_BLD_to_param(bld);
  OSSL_PARAM_BLD_free(bld);
  EVP_PKEY_CTX* ctx = params ? EVP_PKEY_CTX_new_from_name(nullptr, keyType, nullptr) : nullptr;
  EVP_PKEY* key = nullptr;
  if (!ctx || EVP_PKEY_fromdata_init(ctx) != 1 ||
      EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) != 1)
    key = nullptr;
  EVP_PKEY_CTX_free(ctx);
  OSSL_PARAM_free(params);
  // The check runs on the finished key. A key that fails it is freed, so the caller sees null just
  // as for a failed import.
  if (key && check) {
    EVP_PKEY_CTX* c = EVP_PKEY_CTX_new(key, nullptr);
    const bool on = c && EVP_PKEY_public_check(c) == 1;
    EVP_PKEY_CTX_free(c);
    if (!on) {
      EVP_PKEY_free(key);
      key = nullptr;
    }
  }
  return key;
}

// name needs room for the closing zero; too small a cap gives false.
bool curveName(EVP_PKEY* key, char* name, size_t cap) {
  size_t n = 0;
  return key && EVP_PKEY_get_utf8_string_param(key, OSSL_PKEY_PARAM_GROUP_NAME, name, cap, &n) == 1;
}

bool ecdhSecret(EVP_PKEY* own, EVP_PKEY* peer, std::vector<unsigned char>* z) {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(own, nullptr);
  size_t n = 0;
  // The first derive only asks for the length, the second writes the secret into the resized
  // vector. Wiping z is left to the caller.
  bool ok = ctx && EVP_PKEY_derive_init(ctx) == 1 && EVP_PKEY_derive_set_peer(ctx, peer) == 1 &&
            EVP_PKEY_derive(ctx, nullptr, &n) == 1 && n > 0;
  if (ok) {
    z->resize(n);
    ok = EVP_PKEY_derive(ctx, z->data(), &n) == 1;
  }
  EVP_PKEY_CTX_free(ctx);
  return ok;
}

}  // namespace qzca
