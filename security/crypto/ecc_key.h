#ifndef SECURITY_CRYPTO_ECC_KEY_H_
#define SECURITY_CRYPTO_ECC_KEY_H_

// Plain ECC keys of the device: generation on a named curve and ECDSA over
// DER keys (SubjectPublicKeyInfo; ECPrivateKey, PKCS#8 also read) with DER
// signatures. Curves and digests are OpenSSL NIDs (HashMessage's identifiers).
// Outputs take their capacity in the length and get the written length back.

namespace qzca {

// 1; -1 on failure or when a capacity is too small.
int ecc_keygen(int curveNid, unsigned char* pub, int* pubLen, unsigned char* priv,
               int* privLen);
// 1; 0x0D000065 when the key does not parse or signing fails; 0x0D000006 for
// an unsupported digest; 0x0D000020 when sig cannot hold the signature.
int ecc_sign(int digestId, const unsigned char* msg, int msgLen, const unsigned char* priv,
             int privLen, unsigned char* sig, int* sigLen);
// 1 valid; 0x0D000066 when the key does not parse or the signature does not
// verify; 0x0D000006 for an unsupported digest.
int ecc_verify(int digestId, const unsigned char* msg, int msgLen, const unsigned char* sig,
               int sigLen, const unsigned char* pub, int pubLen);

}  // namespace qzca

#endif  // SECURITY_CRYPTO_ECC_KEY_H_
