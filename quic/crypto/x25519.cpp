#include "quic/crypto/x25519.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <cstring>
#include <memory>

#include "quic/crypto/ssl_check.h"

namespace qssl {

namespace {

struct PkeyFree {
  void operator()(::EVP_PKEY* p) const { ::EVP_PKEY_free(p); }
};
struct PkeyCtxFree {
  void operator()(::EVP_PKEY_CTX* p) const { ::EVP_PKEY_CTX_free(p); }
};
using Pkey = std::unique_ptr<::EVP_PKEY, PkeyFree>;
using PkeyCtx = std::unique_ptr<::EVP_PKEY_CTX, PkeyCtxFree>;

bool CheckBuffer(const void* p, size_t len, size_t want) {
  if (p == nullptr) {
    QSSL_RAISE(ERR_R_PASSED_NULL_PARAMETER);
    return false;
  }
  if (len != want) {
    QSSL_RAISE(EVP_R_INVALID_KEY_LENGTH);
    return false;
  }
  return true;
}

// The shared key of `own` with the peer value.
int Derive(::EVP_PKEY* own, uint8_t* out_shared_key, const uint8_t* peer_public_value) {
  Pkey peer(::EVP_PKEY_new_raw_public_key(EVP_PKEY_X25519, nullptr, peer_public_value,
                                          kX25519PublicValueLength));
  if (own == nullptr || !peer) return 0;
  PkeyCtx ctx(::EVP_PKEY_CTX_new(own, nullptr));
  uint8_t shared[kX25519SharedKeyLength];
  size_t shared_len = sizeof(shared);
  // OpenSSL refuses an all-zero result (a small-order peer value) itself.
  const bool ok = ctx && ::EVP_PKEY_derive_init(ctx.get()) == 1 &&
                  ::EVP_PKEY_derive_set_peer(ctx.get(), peer.get()) == 1 &&
                  ::EVP_PKEY_derive(ctx.get(), shared, &shared_len) == 1 &&
                  shared_len == kX25519SharedKeyLength;
  if (ok) std::memcpy(out_shared_key, shared, kX25519SharedKeyLength);
  ::OPENSSL_cleanse(shared, sizeof(shared));
  return ok ? 1 : 0;
}

}  // namespace

int X25519(uint8_t* out_shared_key, size_t out_len, const uint8_t* private_key,
           size_t private_key_len, const uint8_t* peer_public_value, size_t peer_len) {
  if (!CheckBuffer(out_shared_key, out_len, kX25519SharedKeyLength) ||
      !CheckBuffer(private_key, private_key_len, kX25519PrivateKeyLength) ||
      !CheckBuffer(peer_public_value, peer_len, kX25519PublicValueLength)) {
    return 0;
  }
  Pkey own(::EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, private_key,
                                          kX25519PrivateKeyLength));
  return Derive(own.get(), out_shared_key, peer_public_value);
}

int X25519_with_public_value(uint8_t* out_shared_key, size_t out_len, const uint8_t* private_key,
                             size_t private_key_len, const uint8_t* own_public_value,
                             size_t own_len, const uint8_t* peer_public_value, size_t peer_len) {
  if (!CheckBuffer(out_shared_key, out_len, kX25519SharedKeyLength) ||
      !CheckBuffer(private_key, private_key_len, kX25519PrivateKeyLength) ||
      !CheckBuffer(own_public_value, own_len, kX25519PublicValueLength) ||
      !CheckBuffer(peer_public_value, peer_len, kX25519PublicValueLength)) {
    return 0;
  }
  PkeyCtx import(::EVP_PKEY_CTX_new_from_name(nullptr, "X25519", nullptr));
  OSSL_PARAM params[] = {
      ::OSSL_PARAM_construct_octet_string(
          OSSL_PKEY_PARAM_PRIV_KEY, const_cast<uint8_t*>(private_key), kX25519PrivateKeyLength),
      ::OSSL_PARAM_construct_octet_string(OSSL_PKEY_PARAM_PUB_KEY,
                                          const_cast<uint8_t*>(own_public_value),
                                          kX25519PublicValueLength),
      ::OSSL_PARAM_construct_end()};
  ::EVP_PKEY* raw = nullptr;
  if (!import || ::EVP_PKEY_fromdata_init(import.get()) != 1 ||
      ::EVP_PKEY_fromdata(import.get(), &raw, EVP_PKEY_KEYPAIR, params) != 1) {
    return 0;
  }
  Pkey own(raw);
  return Derive(own.get(), out_shared_key, peer_public_value);
}

int X25519_public_from_private(uint8_t* out_public_value, size_t out_len,
                               const uint8_t* private_key, size_t private_key_len) {
  if (!CheckBuffer(out_public_value, out_len, kX25519PublicValueLength) ||
      !CheckBuffer(private_key, private_key_len, kX25519PrivateKeyLength)) {
    return 0;
  }
  Pkey own(::EVP_PKEY_new_raw_private_key(EVP_PKEY_X25519, nullptr, private_key,
                                          kX25519PrivateKeyLength));
  size_t len = kX25519PublicValueLength;
  return own && ::EVP_PKEY_get_raw_public_key(own.get(), out_public_value, &len) == 1 &&
                 len == kX25519PublicValueLength
             ? 1
             : 0;
}

int X25519_keypair(uint8_t* out_public_value, size_t public_len, uint8_t* out_private_key,
                   size_t private_len) {
  if (!CheckBuffer(out_public_value, public_len, kX25519PublicValueLength) ||
      !CheckBuffer(out_private_key, private_len, kX25519PrivateKeyLength)) {
    return 0;
  }
  if (::RAND_bytes(out_private_key, kX25519PrivateKeyLength) != 1) return 0;
  return X25519_public_from_private(out_public_value, public_len, out_private_key, private_len);
}

}  // namespace qssl
