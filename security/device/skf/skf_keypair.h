#ifndef SECURITY_DEVICE_SKF_SKF_KEYPAIR_H_
#define SECURITY_DEVICE_SKF_SKF_KEYPAIR_H_

// The key-pair operations of the soft key device on a named container: the
// generation of SM2 and RSA split keys and ECC keys (with a certificate
// request when a subject is given), export of the public keys, signing,
// verification, encryption and decryption. Results are the SDK's status codes.
//
// Every output takes its capacity in its in/out length and is checked against
// the real size before anything is written: 0x0D000020 with that size written
// back. These operations work on an existing container; the exported device
// layer (qzca.h) makes the container and guards the PIN lock.
//
// A generation's own checks come first (SM2: room for 64 bytes; RSA: for
// bits/8 + 4, written back; ECC: for bits/4), then the PIN, then the key.

#include <openssl/types.h>

#include <cstdint>

#include "security/qzca_types.h"

namespace qzca {

// Curve index 2..6 (prime192v1, secp224r1, prime256v1, secp384r1, secp521r1).
int eccCurveNid(int curve);
int eccCurveBits(int curve);

enum class KeyKind { kSm2, kRsa, kEcc };

// Generation into an existing container (PIN checked first).
int XQ_Skf_GenSM2SplitKeyPair(const char* name, const char* pin, const STRUCT_SUBJECTINFO* subject,
                              unsigned char* out, int* outLen);
int XQ_Skf_GenRSASplitKeyPair(int bits, const char* name, const char* pin,
                              const STRUCT_SUBJECTINFO* subject, unsigned char* out, int* outLen);
int XQ_Skf_GenECCSplitKeyPair(int curve, const char* name, const char* pin,
                              const STRUCT_SUBJECTINFO* subject, unsigned char* out, int* outLen);
// The device layer's generation: the container of that name and its
// certificate files are deleted and the container made anew under pin, then
// the generation above runs in it (a failure from then on leaves the empty
// container). param is the RSA size in bits or the ECC curve index.
int Internal_GenerateInNewContainer(KeyKind kind, int param, const char* name, const char* pin,
                                    const STRUCT_SUBJECTINFO* subject, unsigned char* out,
                                    int* outLen);

int XQ_Skf_ExportSM2PublicKey(const char* name, unsigned char* out, int* outLen);
int XQ_Skf_ExportSM2KeyPairId(const char* name, unsigned char* out, int* outLen);
int XQ_Skf_SM2Sign(const char* name, const char* pin, const unsigned char* msg, int msgLen,
                   unsigned char* sig, int* sigLen);
// The public key as SubjectPublicKeyInfo or the bare point; 1 from the
// verification gives 0 with valid = 1, any other code passes with valid = 0.
int XQ_Skf_SM2VerifyDecode(const unsigned char* msg, int msgLen, const unsigned char* sig,
                           int sigLen, const unsigned char* pubKey, int pubKeyLen, int* valid);
// The same with the key as 64 raw bytes X, Y.
int XQ_Skf_SM2Verify(const unsigned char* msg, int msgLen, const unsigned char* sig, int sigLen,
                     const unsigned char* pubKey, int pubKeyLen, int* valid);
int XQ_Skf_SM2VerifyProtocol(const unsigned char* msg, int msgLen, const unsigned char* sig,
                             int sigLen, const unsigned char* pubKey, int pubKeyLen, int* valid);
int XQ_Skf_SM2Encrypt(const unsigned char* in, int inLen, const unsigned char* pubKey,
                      int pubKeyLen, unsigned char* out, int* outLen);
int XQ_Skf_SM2Decrypt(const char* name, const char* pin, const unsigned char* in, int inLen,
                      unsigned char* out, int* outLen);

int XQ_Skf_ExportRSAPublicKey(int bits, const char* name, unsigned char* out, int* outLen);
int XQ_Skf_RSASign(int bits, int hashType, const char* name, const char* pin,
                   const unsigned char* msg, int msgLen, unsigned char* sig, int* sigLen);
// 0 with valid = 1, or -1 with valid = 0.
int XQ_Skf_RSAVerify(int bits, int hashType, const unsigned char* msg, int msgLen,
                     const unsigned char* sig, int sigLen, const unsigned char* pubKey,
                     int pubKeyLen, int* valid);
int XQ_Skf_RSAVerifyByCertificate(int bits, int hashType, const unsigned char* msg, int msgLen,
                                  const unsigned char* sig, int sigLen, const char* pubKeyBase64,
                                  int pubKeyBase64Len, int* valid);
int XQ_Skf_RSAEncrypt(const unsigned char* pubKey, int pubKeyLen, const unsigned char* in,
                      int inLen, unsigned char* out, int* outLen);
int XQ_Skf_RSADecrypt(const char* name, const char* pin, const unsigned char* in, int inLen,
                      unsigned char* out, int* outLen);

int XQ_Skf_ExportECCPublicKey(const char* name, unsigned char* out, int* outLen);
int XQ_Skf_ExportECCPrivateKey(const char* name, const char* pin, unsigned char* out,
                               int* outLen);
int XQ_Skf_ECCSign(int curve, int hashType, const char* name, const char* pin,
                   const unsigned char* msg, int msgLen, unsigned char* sig, int* sigLen);
int XQ_Skf_ECCVerify(int curve, int hashType, const unsigned char* msg, int msgLen,
                     const unsigned char* sig, int sigLen, const unsigned char* pubKey,
                     int pubKeyLen, int* valid);
int XQ_Skf_ECCEncrypt(const unsigned char* in, int inLen, const unsigned char* pubKey,
                      int pubKeyLen, unsigned char* out, int* outLen);
int XQ_Skf_ECCDecrypt(const char* name, const char* pin, const unsigned char* in, int inLen,
                      unsigned char* out, int* outLen);
int XQ_Skf_ECIES_Encrypt(const unsigned char* pubKey, int pubKeyLen, const unsigned char* in,
                         int inLen, unsigned char* out, int* outLen);
int XQ_Skf_ECIES_Decrypt(const char* name, const char* pin, const unsigned char* in, int inLen,
                         unsigned char* out, int* outLen);

// An SM2 key pair brought in whole: the 65-byte uncompressed point and the two
// 32-byte shares. Checked first, then the container and its certificate
// files are deleted, the container file made anew (origin 1) and the key
// stored as a generated one is.
int XQ_Skf_ImportCPKKeyPair(const char* name, const char* pin, const unsigned char* publicKey,
                            int publicKeyLen, const unsigned char* d1, int d1Len,
                            const unsigned char* d2, int d2Len);
// The device makes no threshold keys: 1 (not done), nothing touched.
int XQ_Skf_GenSM2ThresholdKeyPair();
// The digest of HashMessage's identifier: 0; 0x0D000020 with the size written
// back when out cannot hold it; -1 for an unknown identifier.
int XQ_Skf_MessageDigest(int hashId, const unsigned char* msg, int msgLen, unsigned char* out,
                         int* outLen);
// The distance in bytes from element a to element b of one structure.
inline long Internal_CalStructElementDistance(const void* a, const void* b) {
  return static_cast<const char*>(b) - static_cast<const char*>(a);
}

// The top layer's algorithm (0 SM2, 1 RSA, 2..6 the curves) and size of a
// key; 1, or 0x0D000061 for another key type or curve.
int keyAlgorithm(EVP_PKEY* key, int* alg, int* bits);

// The public key of a certificate (file path or PEM text of size bytes): RSA
// as RSAPublicKey DER (alg 1), elliptic curves as SubjectPublicKeyInfo (SM2 0,
// the curves of index 2..6). 1; 0 when the certificate cannot be loaded;
// 0x0D000061 for another key; 0x0D000020 when out cannot hold the key.
int XQ_Skf_Decode_X509Cer(const char* certificate, int size, unsigned char* out, int* outLen,
                          int* alg, int* bits);

}  // namespace qzca

#endif  // SECURITY_DEVICE_SKF_SKF_KEYPAIR_H_
