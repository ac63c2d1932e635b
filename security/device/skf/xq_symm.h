#ifndef SECURITY_DEVICE_SKF_XQ_SYMM_H_
#define SECURITY_DEVICE_SKF_XQ_SYMM_H_

// Top-layer symmetric operations that the library carries without exporting.

#include <cstdint>

namespace qzca {

// AES-CMAC by key length 16, 24 or 32 into 16 bytes; 0 on success.
int XQ_CMAC(const unsigned char* key, int keyLen, const unsigned char* msg, int msgLen,
            unsigned char* mac, int* macLen);
// One-shot cipher with additional data. AES-GCM and AES-CCM (0x1406, 0x1407)
// append the 16-byte tag on encryption (out needs inLen + 16, else 0x0D000083)
// and take it from the last 16 input bytes on decryption (inLen below 16:
// 0x0D000081); a tag that does not match gives 0x0D000034 and no output.
// Other codes run the streaming engine in one shot and ignore ivLen and aad.
int XQ_SymmCompute_ex(int32_t alg, int encrypt, const unsigned char* key, int keyLen,
                      const unsigned char* iv, int ivLen, const unsigned char* aad, int aadLen,
                      const unsigned char* in, int inLen, unsigned char* out, int* outLen);

}  // namespace qzca

#endif  // SECURITY_DEVICE_SKF_XQ_SYMM_H_
