#ifndef SECURITY_CRYPTO_RSA_SPLIT_H_
#define SECURITY_CRYPTO_RSA_SPLIT_H_

// RSA with the private exponent held as two shares d1, d2 where
// d1 * d2 = d mod phi(n): generation, splitting an imported key, PKCS#1 v1.5
// signing and decryption as two exponentiations, verification, encryption,
// the DigestInfo encoding, and plain RSA over whole PKCS#1 DER keys.
//
// Integers handed out are big-endian without leading zeros; signatures and
// cipher texts are exactly k = length of n bytes. Where an output has an
// in/out length, it is the capacity on entry. Nothing is kept between calls.

#include <openssl/types.h>

namespace qzca {

inline constexpr int kRsaPublicExponent = 65537;

// e, n, d, d1, d2 of a new key of the modulus size; n, d, d1 and d2 need
// bits/8 bytes, e 4. 1, or 0 when a big-number step fails (also for a size
// under 256 bits or not a multiple of 16).
int rsa_split_genKeyPair(int bits, unsigned char* e, int* eLen, unsigned char* n, int* nLen,
                         unsigned char* d, int* dLen, unsigned char* d1, int* d1Len,
                         unsigned char* d2, int* d2Len);
// d1, d2 (bits/8 bytes each) of an RSA key with its primes and d; 0, or -1
// when the key is not such a key.
int rsa_split_PrivateKey(int bits, const EVP_PKEY* key, unsigned char* d1, int* d1Len,
                         unsigned char* d2, int* d2Len);
// n ‖ e; 0, or 0x0D000020 when *outLen is below their total (unchanged), -1
// for a key that is not RSA.
int rsa_getPublicKey(const EVP_PKEY* key, unsigned char* out, int* outLen);

// 1; -1 when the capacity is below k, the digest is unknown or has no
// DigestInfo; 0 when the modulus is too short for the padding.
int rsa_splite_sign(int digestId, const unsigned char* msg, int msgLen, const unsigned char* n,
                    int nLen, const unsigned char* d1, int d1Len, const unsigned char* d2,
                    int d2Len, unsigned char* sig, int* sigLen);
// 0 valid; -1 otherwise.
int rsa_splite_verify(int digestId, const unsigned char* msg, int msgLen, const unsigned char* sig,
                      int sigLen, const unsigned char* n, int nLen, const unsigned char* e,
                      int eLen);
// 1; -1 when k is shorter than the message or the capacity; 0 when the
// message exceeds k - 11.
int rsa_splite_public_encrypt(const unsigned char* msg, int msgLen, const unsigned char* n,
                              int nLen, const unsigned char* e, int eLen, unsigned char* out,
                              int* outLen);
// 0 with *outLen the message length, or -1 there when the padding is broken;
// -1 when the cipher text is longer than k or the capacity is under k
// (nothing written). A cipher text at or above n counts modulo n.
int rsa_splite_private_decrypt(const unsigned char* in, int inLen, const unsigned char* n,
                               int nLen, const unsigned char* d1, int d1Len,
                               const unsigned char* d2, int d2Len, unsigned char* out,
                               int* outLen);

// prefix ‖ digest (out needs 51 bytes); 1, or -1 for a digest without
// DigestInfo or a digest of the wrong length.
int der_encode_pkcs1_5_digest(int digestId, const unsigned char* digest, int digestLen,
                              unsigned char* out, int* outLen);
// The digest read at the type's prefix length (16, 20 or 32 bytes after 18,
// 15 or 19); 1, or -1 for a digest without DigestInfo or a shorter info.
int der_decode_pkcs1_5_digest(int digestId, const unsigned char* info, int infoLen,
                              unsigned char* digest, int* digestLen);

// A key with e = 65537 as PKCS#1 RSAPublicKey and RSAPrivateKey DER. 1; -1
// when an encoding is empty or does not fit (needed sizes written back); 0
// when generation fails.
int rsa_keygen(int bits, unsigned char* pub, int* pubLen, unsigned char* priv, int* privLen);
// PKCS#1 v1.5 over HashMessage's digest. 1; -1 when the key does not parse,
// the digest is unknown or the capacity is below k; 0 when signing fails.
int rsa_sign(int digestId, const unsigned char* msg, int msgLen, const unsigned char* priv,
             int privLen, unsigned char* sig, int* sigLen);
// 1 valid; 0 invalid; -1 when the key does not parse or the digest is unknown.
int rsa_verify(int digestId, const unsigned char* msg, int msgLen, const unsigned char* sig,
               int sigLen, const unsigned char* pub, int pubLen);
// 1; -1 when the key does not parse, the padding is unknown, the message
// exceeds its limit or the capacity is below k.
int rsa_public_encrypt(int padding, const unsigned char* msg, int msgLen, const unsigned char* pub,
                       int pubLen, unsigned char* out, int* outLen);
// 1; -1 with *outLen = 0 when decryption fails or the result exceeds the
// capacity.
int rsa_private_decrypt(int padding, const unsigned char* in, int inLen,
                        const unsigned char* priv, int privLen, unsigned char* out, int* outLen);
// The longest message for the padding and modulus length; 1, or -1 for an
// unknown padding (output untouched).
int rsa_paddinglen(int padding, int k, int* out);

}  // namespace qzca

#endif  // SECURITY_CRYPTO_RSA_SPLIT_H_
