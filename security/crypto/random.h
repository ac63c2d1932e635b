#ifndef SECURITY_CRYPTO_RANDOM_H_
#define SECURITY_CRYPTO_RANDOM_H_

// Random bytes and numbers from OpenSSL's process-wide generator.

#include <openssl/bn.h>

namespace qzca {

// Cryptographic random bytes; returns 1.
int RandomBytes(unsigned char* buf, int len);
// bits/8 random bytes read as a big-endian number; returns 1.
int RandomBigNumber(BIGNUM* out, int bits);
// A safe prime of the size, generated until the primality test accepts it; 1.
int PrimeRandomBigNumber(BIGNUM* out, int bits);
// Such a prime as bits/8 big-endian bytes; 1.
int PrimeRandomBytes(unsigned char* buf, int bits);

}  // namespace qzca

#endif  // SECURITY_CRYPTO_RANDOM_H_
