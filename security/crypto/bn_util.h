#ifndef SECURITY_CRYPTO_BN_UTIL_H_
#define SECURITY_CRYPTO_BN_UTIL_H_

// Owning handles for OpenSSL big numbers. Numbers are cleared on release:
// most of them hold key shares, exponents or nonces.

#include <openssl/bn.h>

#include <memory>

namespace qzca {

struct BnFree {
  void operator()(BIGNUM* b) const { BN_clear_free(b); }
};
struct BnCtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using Ctx = std::unique_ptr<BN_CTX, BnCtxFree>;

inline Bn bn() { return Bn(BN_new()); }

}  // namespace qzca

#endif  // SECURITY_CRYPTO_BN_UTIL_H_
