#ifndef SECURITY_DEVICE_SKF_SKF_UTIL_H_
#define SECURITY_DEVICE_SKF_SKF_UTIL_H_

// The store's small utilities: one-shot SM3 and SM4 (random numbers live in
// the crypto layer),
// and the Base64 codec of the exported interface.

#include "security/crypto/random.h"

namespace qzca {

// One-shot SM3 into 32 bytes.
void sm3(const unsigned char* in, int len, unsigned char digest[32]);

// SM4 with PKCS#7 padding in one update and one final step. *outLen becomes
// the produced length; out needs len + 16 bytes. Returns OpenSSL's 1 or 0.
int sm4_encrypt_cbc(const unsigned char key[16], const unsigned char iv[16],
                    const unsigned char* in, int len, unsigned char* out, int* outLen);
int sm4_decrypt_cbc(const unsigned char key[16], const unsigned char iv[16],
                    const unsigned char* in, int len, unsigned char* out, int* outLen);
int sm4_encrypt_ecb(const unsigned char key[16], const unsigned char* in, int len,
                    unsigned char* out, int* outLen);
int sm4_decrypt_ecb(const unsigned char key[16], const unsigned char* in, int len,
                    unsigned char* out, int* outLen);

// Standard Base64 with "=" padding and no line breaks. Encode: the output
// needs the characters and a terminator, else 16 with that size written back.
// Decode skips LF and CRLF; 18 for any other byte outside the alphabet or a
// misplaced "="; 16 with the needed size when out is too small.
int base64_encode(const unsigned char* in, int inLen, char* out, int* outLen);
int base64_decode(const char* in, int inLen, unsigned char* out, int* outLen);

}  // namespace qzca

#endif  // SECURITY_DEVICE_SKF_SKF_UTIL_H_
