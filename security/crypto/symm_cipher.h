#ifndef SECURITY_CRYPTO_SYMM_CIPHER_H_
#define SECURITY_CRYPTO_SYMM_CIPHER_H_

// The symmetric cipher engine: SM4 and AES in the classic modes through a
// streaming context, AES-GCM and AES-CCM in one shot with a separate 16-byte
// tag, and the AES-256-GCM pair that scrambles the store's secret records.
// Every cipher is OpenSSL's; the engine picks it, checks arguments and fixes
// the layouts. Results follow the crypto library: 1 is success, other values
// are the codes of qzca_codes.h or the library's own 0 and -1.

#include <cstdint>

namespace qzca {

enum ENUM_SYMM_ALG : int32_t {
  SYMM_SM4_ECB = 0x0401,
  SYMM_SM4_CBC = 0x0402,
  SYMM_SM4_CFB = 0x0403,
  SYMM_SM4_OFB = 0x0404,
  SYMM_SM4_CTR = 0x0405,
  SYMM_AES_ECB = 0x1401,
  SYMM_AES_CBC = 0x1402,
  SYMM_AES_CFB = 0x1403,
  SYMM_AES_OFB = 0x1404,
  SYMM_AES_CTR = 0x1405,
  SYMM_AES_GCM = 0x1406,
  SYMM_AES_CCM = 0x1407,
};

inline constexpr int kAeadTagLength = 16;
inline constexpr int kStoreKeyLength = 32;

// A streaming cipher state, from symm_init until symm_final frees it.
struct SymmState;

// OpenSSL's cipher for the mode text ("ecb", "cbc", "cfb", "ofb", "ctr"), as an
// EVP_CIPHER pointer; null for another text (or size, for AES).
const void* get_sm4_algorithm(const char* mode);
const void* get_aes_algorithm(int keyBits, const char* mode);

// Creates *state for the algorithm code. The IV (16 bytes) may be null: ECB
// needs none and the other modes then cipher with the fresh context's zeros.
// 0x0D000081: missing state pointer or key, unknown code; 0x0D000080: no
// cipher for the code and key length; -1: no context can be made.
int symm_init(SymmState** state, int32_t alg, const unsigned char* key, int keyLen,
              const unsigned char* iv, int encrypt);
// Ciphers in into out. *outLen holds the capacity on entry, the produced length
// on return. The capacity must be at least inLen, and in ECB and CBC at least
// what the update gives out, which may include a block buffered by an earlier
// update (else 0x0D000083).
int symm_update(SymmState* state, const unsigned char* in, int inLen, unsigned char* out,
                int* outLen);
// Writes the final block at out + *count and adds its length to *count, then
// frees the state. The caller leaves 16 bytes of room after *count. 0 is a
// bad padding on decryption.
int symm_final(SymmState* state, unsigned char* out, int* count);
// Frees a state whose update failed; null is allowed.
void symm_free(SymmState* state);
// init, update and final in one call; the first result other than 1 is returned.
// ECB and CBC encryption need the padded length, the rest the input's (else 0x0D000083).
int symm_compute(int32_t alg, const unsigned char* key, int keyLen, const unsigned char* iv,
                 int encrypt, const unsigned char* in, int inLen, unsigned char* out,
                 int* outLen);

// One-shot AEAD. The output is as long as the input and *outLen is set to it;
// the tag is 16 bytes. Encryption returns 1, or -1 when no context or cipher fits
// the key length; decryption returns 1 when the tag matches and 0 when not.
int aes_gcm_encrypt_ex(const unsigned char* key, int keyLen, const unsigned char* iv, int ivLen,
                       const unsigned char* aad, int aadLen, const unsigned char* in, int inLen,
                       unsigned char* out, int* outLen, unsigned char* tag);
int aes_gcm_decrypt_ex(const unsigned char* key, int keyLen, const unsigned char* iv, int ivLen,
                       const unsigned char* aad, int aadLen, const unsigned char* in, int inLen,
                       const unsigned char* tag, unsigned char* out, int* outLen);
int aes_ccm_encrypt_ex(const unsigned char* key, int keyLen, const unsigned char* iv, int ivLen,
                       const unsigned char* aad, int aadLen, const unsigned char* in, int inLen,
                       unsigned char* out, int* outLen, unsigned char* tag);
int aes_ccm_decrypt_ex(const unsigned char* key, int keyLen, const unsigned char* iv, int ivLen,
                       const unsigned char* aad, int aadLen, const unsigned char* in, int inLen,
                       const unsigned char* tag, unsigned char* out, int* outLen);
// Chooses one of the four by code (0x1406 GCM, 0x1407 CCM, else 0x0D000006).
int symm_compute_gcm_ccm(int32_t alg, int encrypt, const unsigned char* key, int keyLen,
                         const unsigned char* iv, int ivLen, const unsigned char* aad,
                         int aadLen, const unsigned char* in, int inLen, unsigned char* out,
                         int* outLen, unsigned char* tag);

// The store's scramble: AES-256-GCM under a 32-byte key K, IV = K[0..11],
// additional data = K[0..3]; output = cipher text followed by the tag.
// *outLen is the capacity on entry (0x0D000020 below inLen + 16 or, for
// decryption, inLen - 16); 0x0D000006 for a missing argument. Decryption
// returns 0 when the tag does not match.
int AES_GCM_ENCRYPT(const unsigned char* key, const unsigned char* in, int inLen,
                    unsigned char* out, int* outLen);
int AES_GCM_DECRYPT(const unsigned char* key, const unsigned char* in, int inLen,
                    unsigned char* out, int* outLen);

}  // namespace qzca

#endif  // SECURITY_CRYPTO_SYMM_CIPHER_H_
