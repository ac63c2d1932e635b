#ifndef SECURITY_CRYPTO_ECC_ECIES_ECIES_GCM_H_
#define SECURITY_CRYPTO_ECC_ECIES_ECIES_GCM_H_

// The device's ECDH and AES-GCM scheme: an ephemeral key on the recipient's
// curve, the first 32 bytes of the ECDH x-coordinate (zero-padded on smaller
// fields) as the AES-256-GCM key S, IV = S[0..11], additional data =
// S[12..15]. Layout: L (4 bytes, big-endian), the uncompressed ephemeral
// point (L bytes), the cipher text, the 16-byte tag. Peers read exactly this,
// so the shared secret is used without a KDF.
//
// Outputs take their capacity in the in/out length.

namespace qzca {

inline constexpr int kEciesSharedKeyLength = 32;

// From the recipient's SubjectPublicKeyInfo: the ephemeral point (capacity in
// *pointLen) and the 32-byte shared key. 1; 0 on failure.
int ecdh_transmitter_gen_sk(const unsigned char* pub, int pubLen, unsigned char* point,
                            int* pointLen, unsigned char* sk, int* skLen);
// From the own ECPrivateKey and the peer's uncompressed point. 1; 0 on failure.
int ecdh_receiver_gen_sk(const unsigned char* priv, int privLen, const unsigned char* point,
                         int pointLen, unsigned char* sk, int* skLen);

// Cipher text ‖ tag under the first keyBits/8 bytes of the 32-byte S. 1; 0x0D000006 for a
// missing pointer or another key size; 0x0D000020 below plaintext length + 16.
int aes_gcm_encrypt(const unsigned char* key, int keyBits, const unsigned char* in, int inLen,
                    unsigned char* out, int* outLen);
// 1 when the tag matches, 0 when not; 0x0D000006; 0x0D000020 below inLen - 16.
int aes_gcm_decrypt(const unsigned char* key, int keyBits, const unsigned char* in, int inLen,
                    unsigned char* out, int* outLen);

// 1; 0x0D000020 when the whole layout does not fit (nothing is written);
// otherwise the failing step's result.
int ecies_encrypt(const unsigned char* pub, int pubLen, const unsigned char* msg, int msgLen,
                  unsigned char* out, int* outLen);
int ecies_decrypt(const unsigned char* priv, int privLen, const unsigned char* in, int inLen,
                  unsigned char* out, int* outLen);

}  // namespace qzca

#endif  // SECURITY_CRYPTO_ECC_ECIES_ECIES_GCM_H_
