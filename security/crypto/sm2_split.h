#ifndef SECURITY_CRYPTO_SM2_SPLIT_H_
#define SECURITY_CRYPTO_SM2_SPLIT_H_

// SM2 with the private key held as two shares D1, D2 where
// D1 * D2 = (1 + d)^-1 mod n: generation, splitting an imported key, signing
// and decrypting in steps that each use one share, and the plain primitives
// (identity hash, verification, encryption, the SM3 key derivation).
//
// Scalars, coordinates and digests are 32-byte big-endian; input lengths may
// be shorter (leading zeros dropped), outputs are always 32 bytes with their
// length set to 32. Public keys are X then Y; a cipher text is
// C1x ‖ C1y ‖ C2 ‖ C3, message length + 96 bytes. Nothing is kept between calls.

#include <openssl/bn.h>
#include <openssl/ec.h>

namespace qzca {

// The signer identity of every SM2 signature here.
inline constexpr char OSCCA_USER_ID[] = "1234567812345678";
inline constexpr int kOsccaUserIdLength = 16;
inline constexpr int kSm2CipherOverhead = 96;

// The curve parameters p, a, b, n, Gx, Gy as 64 hexadecimal digits each.
extern const char* const SM2[6];

// Builds the prime-field curve (Montgomery arithmetic) and its generator from
// the six texts; 1, or the first failing step's 0. The caller frees both.
int initCurvilinear(EC_GROUP** group, EC_POINT** generator, BN_CTX* ctx, const char* p,
                    const char* a, const char* b, const char* n, const char* gx,
                    const char* gy);

// e = SM3(Z ‖ msg) with Z of the identity and public key; 0, or -1 when a
// coordinate is not 32 bytes.
int sm3_e(const unsigned char* id, int idLen, const unsigned char* x, int xLen,
          const unsigned char* y, int yLen, const unsigned char* msg, int msgLen,
          unsigned char e[32]);
// Z alone; a coordinate shorter than 32 bytes is right-aligned. -1 above 32.
int sm3_z(const unsigned char* id, int idLen, const unsigned char* x, int xLen,
          const unsigned char* y, int yLen, unsigned char z[32]);

void sm2_genSplitKeypair(unsigned char* x, int* xLen, unsigned char* y, int* yLen,
                         unsigned char* d, int* dLen, unsigned char* d1, int* d1Len,
                         unsigned char* d2, int* d2Len);
void sm2_splitPrivateKey(const unsigned char* d, int dLen, unsigned char* d1, int* d1Len,
                         unsigned char* d2, int* d2Len);
// The public point of the key the shares make up: ((D1 D2)^-1 - 1) G. 1, or 0
// when a share is zero or out of range (no such key).
int sm2_splitPublicKey(const unsigned char* d1, int d1Len, const unsigned char* d2, int d2Len,
                       unsigned char x[32], unsigned char y[32]);
void sm2_SplitSign(const unsigned char* e, int eLen, const unsigned char* d1, int d1Len,
                   const unsigned char* d2, int d2Len, unsigned char* r, int* rLen,
                   unsigned char* s, int* sLen);

// 1 valid; 2 r out of range; 3 s out of range; 4 (r + s) mod n = 0;
// 5 mismatch; 0 when the key is not a curve point or a step fails.
int sm2_verify1(const unsigned char* e, int eLen, const unsigned char* r, int rLen,
                const unsigned char* s, int sLen, const unsigned char* x, int xLen,
                const unsigned char* y, int yLen);

// *outLen is the capacity on entry (msgLen + 96 needed) and the cipher text's
// length on return. 1, or 0 when the key is off the curve, the message is
// empty, the output too small or a step fails.
int sm2_encrypt1(const unsigned char* msg, int msgLen, const unsigned char* x, int xLen,
                 const unsigned char* y, int yLen, unsigned char* out, int* outLen);
// *outLen is the capacity on entry (inLen - 96 needed). 1; -1 for a cipher
// text under 96 bytes; 0 otherwise (C1 off the curve, zero key stream, C3
// mismatch, output too small), with *outLen untouched. On a C3 mismatch the
// output holds the unverified text, which the caller must not use; on the
// other failures it is untouched.
int sm2_SplitDecrypt(const unsigned char* in, int inLen, const unsigned char* d1, int d1Len,
                     const unsigned char* d2, int d2Len, unsigned char* out, int* outLen);

// The SM3 key stream of x2 ‖ y2; 1 when it has a non-zero byte, 0 when it is
// all zero or klen is not positive.
int kdf(const unsigned char x2[32], const unsigned char y2[32], int klen, unsigned char* out);
// The same stream for a shared value of any length, without the zero test.
int kdf_key(const unsigned char* z, int zLen, int klen, unsigned char* out);

// scalar · G for the bytes of a NUL-terminated text read as a big-endian number.
void EccPointMul_G(const char* scalar, unsigned char x[32], unsigned char y[32]);
// Y from X and Y's parity; 65 on success, 0 when X is not on the curve.
int decode_coordinate_y(const unsigned char x[32], int parity, unsigned char y[32]);

}  // namespace qzca

#endif  // SECURITY_CRYPTO_SM2_SPLIT_H_
