#ifndef SECURITY_CRYPTO_ECC_ECIES_ECIES_H_
#define SECURITY_CRYPTO_ECC_ECIES_ECIES_H_

// ECIES of SEC 1: an ephemeral key on the recipient's curve, key material from
// the X9.63 KDF over the ECDH x-coordinate (no shared info), an XOR stream and
// an HMAC tag over the cipher text, carried as the DER SEQUENCE
// { ephem_point (compressed), ciphertext, mactag } of OCTET STRINGs.
// The parameter record names KDF, cipher and MAC by the SDK's own numbers;
// its DER form, ECIESParameters, carries them as the SEC 1 object identifiers
// (secg-scheme 1.3.132.1: x9-63-kdf 17.0, xor-in-ecies 18, tdes-cbc-in-ecies
// 19, aesN-cbc-in-ecies 20.x, aesN-ctr-in-ecies 21.x, hmac-full-ecies 22,
// hmac-half-ecies 23, cmacAESN-ecies 24.x), each digest as its own identifier.

#include <openssl/asn1.h>
#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "security/crypto/ecc/kdf2/kdf2.h"

namespace qzca {

enum EciesId : int32_t {
  ECIES_KDF_X963 = 1065,  // 1066..1068 are recognised and refused
  ECIES_ENC_XOR = 1069,
  ECIES_ENC_TDES_CBC = 1070,
  ECIES_ENC_AES128_CBC = 1071,
  ECIES_ENC_AES192_CBC = 1072,
  ECIES_ENC_AES256_CBC = 1073,
  ECIES_ENC_AES128_CTR = 1074,
  ECIES_ENC_AES192_CTR = 1075,
  ECIES_ENC_AES256_CTR = 1076,
  ECIES_MAC_HMAC_FULL = 1077,
  ECIES_MAC_HMAC_HALF = 1078,
  ECIES_MAC_CMAC_AES128 = 1079,
  ECIES_MAC_CMAC_AES192 = 1080,
  ECIES_MAC_CMAC_AES256 = 1081,
  ECIES_SCHEME_SHA1 = 1084,    // X9.63/SHA-1, XOR, HMAC-SHA-1
  ECIES_SCHEME_SHA256 = 1085,  // X9.63/SHA-256, XOR, HMAC-SHA-256
};

struct ECIES_PARAMS {
  int32_t kdf_nid = 0;
  const EVP_MD* kdf_md = nullptr;
  int32_t enc_nid = 0;
  int32_t mac_nid = 0;
  const EVP_MD* hmac_md = nullptr;
};

// ECIESParameters ::= SEQUENCE { kdf [0] EXPLICIT AlgorithmIdentifier OPTIONAL,
//   sym [1] EXPLICIT AlgorithmIdentifier OPTIONAL, mac [2] EXPLICIT AlgorithmIdentifier OPTIONAL }
struct ECIES_PARAMETERS {
  X509_ALGOR* kdf;
  X509_ALGOR* sym;
  X509_ALGOR* mac;
};

const ASN1_ITEM* ECIES_PARAMETERS_it();
ECIES_PARAMETERS* ECIES_PARAMETERS_new();
void ECIES_PARAMETERS_free(ECIES_PARAMETERS* p);
ECIES_PARAMETERS* ECIES_PARAMETERS_dup(const ECIES_PARAMETERS* p);
// The crypto library's DER conventions: the length (0 or less on failure),
// written at *out and *out advanced, or a new buffer when *out is null.
int i2d_ECIES_PARAMETERS(const ECIES_PARAMETERS* p, unsigned char** out);
// Null when the DER does not parse; with p non-null the result replaces *p.
ECIES_PARAMETERS* d2i_ECIES_PARAMETERS(ECIES_PARAMETERS** p, const unsigned char** in, long len);

struct ECIES_CIPHERTEXT_VALUE {
  std::vector<unsigned char> ephem_point;
  std::vector<unsigned char> ciphertext;
  std::vector<unsigned char> mactag;
};

ECIES_CIPHERTEXT_VALUE* ECIES_CIPHERTEXT_VALUE_new();
void ECIES_CIPHERTEXT_VALUE_free(ECIES_CIPHERTEXT_VALUE* v);
ECIES_CIPHERTEXT_VALUE* ECIES_CIPHERTEXT_VALUE_dup(const ECIES_CIPHERTEXT_VALUE* v);
// DER length, 0 on failure; with out non-null writes there and advances *out.
int i2d_ECIES_CIPHERTEXT_VALUE(const ECIES_CIPHERTEXT_VALUE* v, unsigned char** out);
// All three fields are required; null when the DER does not parse.
ECIES_CIPHERTEXT_VALUE* d2i_ECIES_CIPHERTEXT_VALUE(ECIES_CIPHERTEXT_VALUE** v,
                                                   const unsigned char** in, long len);
size_t ECIES_CIPHERTEXT_VALUE_ciphertext_length(const ECIES_CIPHERTEXT_VALUE* v);

// The record as ECIESParameters, all three fields filled; the DER length, 0
// when the record has an unknown identifier or lacks a digest its KDF or
// HMAC needs. out as for i2d_ECIES_PARAMETERS.
int i2d_ECIESParameters(const ECIES_PARAMS* param, unsigned char** out);
// A new record (free it with OPENSSL_free) from ECIESParameters with all three
// fields: KDF 1065 with a known digest, a cipher of 1069..1076, a CMAC, or
// an HMAC with a known digest; null for anything else. With param non-null
// the new record replaces *param, whose old record is freed. *in advances.
ECIES_PARAMS* d2i_ECIESParameters(ECIES_PARAMS** param, const unsigned char** in, long len);

int ECIES_PARAMS_init_with_type(ECIES_PARAMS* param, int type);
int ECIES_PARAMS_init_with_recommended(ECIES_PARAMS* param);
KdfFunction ECIES_PARAMS_get_kdf(const ECIES_PARAMS* param);
// cipher is null for XOR; lengths for a plaintext of inLen bytes.
int ECIES_PARAMS_get_enc(const ECIES_PARAMS* param, size_t inLen, const EVP_CIPHER** cipher,
                         size_t* keyLen, size_t* outLen);
int ECIES_PARAMS_get_mac(const ECIES_PARAMS* param, const EVP_MD** hmac, const EVP_CIPHER** cmac,
                         size_t* keyLen, size_t* tagLen);

// The value for the recipient's EC key; null on failure. Only the XOR
// cipher and the HMAC tags are carried out (no scheme selects the others).
ECIES_CIPHERTEXT_VALUE* ECIES_do_encrypt(const ECIES_PARAMS* param, const unsigned char* in,
                                         size_t inLen, EVP_PKEY* pub);
// 1; 0 on failure. With out null: 1 and the ciphertext field's length.
int ECIES_do_decrypt(const ECIES_PARAMS* param, const ECIES_CIPHERTEXT_VALUE* value,
                     unsigned char* out, size_t* outLen, EVP_PKEY* priv);
// The DER value; with out null 1 and the needed length; 0 on failure (a short
// capacity still gets the needed length).
int ECIES_encrypt(int type, const unsigned char* in, size_t inLen, unsigned char* out,
                  size_t* outLen, EVP_PKEY* pub);
// Refuses DER that does not re-encode to exactly its own length.
int ECIES_decrypt(int type, const unsigned char* in, size_t inLen, unsigned char* out,
                  size_t* outLen, EVP_PKEY* priv);

// Scheme 1085 over DER keys; *outLen is the capacity. 1; 0 when the ECIES
// step fails; 0x0D000066 / 0x0D000065 when the key does not parse. With no
// output buffer: 1 and the length the ECIES step reports.
int ecc_encrypt(const unsigned char* in, int inLen, const unsigned char* pub, int pubLen,
                unsigned char* out, int* outLen);
int ecc_decrypt(const unsigned char* in, int inLen, const unsigned char* priv, int privLen,
                unsigned char* out, int* outLen);

}  // namespace qzca

#endif  // SECURITY_CRYPTO_ECC_ECIES_ECIES_H_
