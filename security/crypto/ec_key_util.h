#ifndef SECURITY_CRYPTO_EC_KEY_UTIL_H_
#define SECURITY_CRYPTO_EC_KEY_UTIL_H_

// EC key helpers over OpenSSL's provider keys, shared by the requests and
// the two encryption schemes.

#include <openssl/evp.h>

#include <cstddef>
#include <vector>

namespace qzca {

// A public key of keyType ("EC", "SM2") on the named curve from its point
// octets (compressed or not); null when it cannot be made or, with check set,
// when the point is not on the curve.
EVP_PKEY* publicKeyFromPoint(const char* keyType, const char* curve, const unsigned char* point,
                             size_t pointLen, bool check);
// The curve name of an EC key; false when it has none.
bool curveName(EVP_PKEY* key, char* name, size_t cap);
// The ECDH x-coordinate of own and peer, as long as the curve's field.
bool ecdhSecret(EVP_PKEY* own, EVP_PKEY* peer, std::vector<unsigned char>* z);

}  // namespace qzca

#endif  // SECURITY_CRYPTO_EC_KEY_UTIL_H_
