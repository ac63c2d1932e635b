#ifndef SECURITY_CRYPTO_DIGEST_H_
#define SECURITY_CRYPTO_DIGEST_H_

// Digests and MAC of the SDK, over OpenSSL. Results: 1 success, else as noted.

namespace qzca {

// Digest identifiers of HashMessage: OpenSSL's numeric object identifiers.
inline constexpr int kDigestMd5 = 4;
inline constexpr int kDigestSha1 = 64;
inline constexpr int kDigestSha256 = 672;
inline constexpr int kDigestSm3 = 1143;

// One-pass digest of the identifier's algorithm; *outLen becomes its length
// (out needs 32 bytes for SHA-256 and SM3). -1 for another identifier.
int HashMessage(int digestId, const unsigned char* msg, int msgLen, unsigned char* out,
                int* outLen);
// One-shot SM3 into 32 bytes.
int SM3(const unsigned char* msg, int msgLen, unsigned char* out);
// AES-CMAC (SP 800-38B) by key length 16, 24 or 32 (else 0x0D000080) into 16
// bytes; -1 when no context can be made.
int CMAC_Message(const unsigned char* key, int keyLen, const unsigned char* msg, int msgLen,
                 unsigned char* out, int* outLen);

// Loads OpenSSL's legacy provider (MDC-2, Whirlpool, PKCS#12 with RC2 or 3DES)
// once, beside the default one, which loading it would otherwise disable.
void loadLegacyProvider();

}  // namespace qzca

#endif  // SECURITY_CRYPTO_DIGEST_H_
