#ifndef SECURITY_CRYPTO_CERT_REQUEST_H_
#define SECURITY_CRYPTO_CERT_REQUEST_H_

// PKCS#10 requests in the text form the certificate server expects: version
// field 1, the subject's non-empty fields as UTF-8 in the order C, ST, L, O,
// OU, CN, DC, DC, DC, UID, signed with SHA-256 by the key (ECDSA also for a
// key on the SM2 curve), as PEM whose every line ends in backslash and "n"
// instead of a line break. Also the SDK's time stamps and hex dumps.
//
// Request outputs take their capacity in *outLen: 0x0D000020 with the needed
// size written back when the text does not fit.

#include <openssl/evp.h>

#include <cstdint>

#include "security/qzca_types.h"

namespace qzca {

// From the SM2 point and the private value d of a fresh split key.
int csr_sm2_encode(const unsigned char* x, int xLen, const unsigned char* y, int yLen,
                   const unsigned char* d, int dLen, const STRUCT_SUBJECTINFO* subject,
                   char* out, int* outLen);
// From n, e and d (no primes).
int csr_rsa_encode(const unsigned char* n, int nLen, const unsigned char* e, int eLen,
                   const unsigned char* d, int dLen, const STRUCT_SUBJECTINFO* subject,
                   char* out, int* outLen);
// From an ECC key pair's DER; the result is that of csr_decode_PubKey, or
// 0x0D000061 when the keys do not parse.
int csr_ecc_encode(const unsigned char* pub, int pubLen, const unsigned char* priv, int privLen,
                   const STRUCT_SUBJECTINFO* subject, char* out, int* outLen);
// Builds, signs and writes the request for key, which it frees. 1; 0 or -1
// from the failing step.
int csr_decode_PubKey(EVP_PKEY* key, const STRUCT_SUBJECTINFO* subject, char* out, int* outLen);
// Joins the lines of text (empty ones dropped), each followed by "\\n".
int formart_str(const char* text, int len, char* out, int* outLen);

int64_t _GetTime();
int64_t GetTime2MillSecond();
int64_t GetTime2Second();
// Each byte as "%02X", then a line break, on standard output.
int print_1bytes(const unsigned char* bytes, int count);
int print_2bytes(const unsigned char* bytes, int count);
void print_4bytes();

}  // namespace qzca

#endif  // SECURITY_CRYPTO_CERT_REQUEST_H_
