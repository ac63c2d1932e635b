#ifndef SECURITY_DEVICE_SKF_QZCA_H_
#define SECURITY_DEVICE_SKF_QZCA_H_

/* libqzca: a soft key device (a directory of scrambled files under a PIN) and
 * the SM2, SM3, SM4, RSA, ECC and AES operations on the keys it holds.
 *
 * Two exported layers: XQ_ names a key by a user id, XQ_Sof_ by its container
 * name. Every function returns a 32-bit status of security/qzca_codes.h, 0 for
 * success. Byte strings pass as pointer and 32-bit length; an in/out length
 * holds the capacity on entry and the produced length on return, and several
 * operations write the needed size back when the buffer is too small.
 *
 * Call XQ_InitSDK (or XQ_Sof_InitSDK for the device layer alone) before any
 * operation that touches the store; operations on one container are not
 * synchronised, so the caller serialises them. */

#include <stdint.h>

#include "security/qzca_codes.h"
#include "security/qzca_types.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QZCA_EXPORT __attribute__((visibility("default")))

/* Initialisation and version. */
QZCA_EXPORT const char* XQ_SDKVersion(void);
QZCA_EXPORT int XQ_InitSDK(const char* storePath, const char* deviceId);
QZCA_EXPORT int XQ_Sof_InitSDK(const char* storePath);
/* 1 when the store is set, -1 otherwise. */
QZCA_EXPORT int XQ_Sof_GetCryptDeviceStatus(void);
/* Writes the five characters "2.0.0" without a terminator. */
QZCA_EXPORT int XQ_Sof_GetVersion(char* out);

/* Digest, random bytes and the symmetric engine. A key longer than 32 bytes
 * does not fit the context: 0x0D000080. XQ_SymmFinal appends at out + *outLen
 * (the bytes already produced) and needs 16 bytes of room there. */
QZCA_EXPORT int XQ_SM3(const unsigned char* in, int inLen, unsigned char* digest, int* digestLen);
QZCA_EXPORT int XQ_GenSymmKey(unsigned char* key, int len);
QZCA_EXPORT int XQ_SymmInit(STRUCT_SYMMCONTEXT* ctx, int alg, const unsigned char* key,
                            int keyLen, const unsigned char* iv, int encrypt);
QZCA_EXPORT int XQ_SymmUpdate(STRUCT_SYMMCONTEXT* ctx, const unsigned char* in, int inLen,
                              unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_SymmFinal(STRUCT_SYMMCONTEXT* ctx, unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_SymmCompute(int alg, const unsigned char* key, int keyLen,
                               const unsigned char* iv, int encrypt, const unsigned char* in,
                               int inLen, unsigned char* out, int* outLen);

/* Random bytes (returns 1) and the Base64 codec (16: output too small, with
 * the needed size written back; 18: a bad character or misplaced "="). */
QZCA_EXPORT int XQ_Sof_GetRandom(unsigned char* buf, int len);
QZCA_EXPORT int XQ_Base64_Encode(const unsigned char* in, int inLen, char* out, int* outLen);
QZCA_EXPORT int XQ_Base64_Decode(const char* in, int inLen, unsigned char* out, int* outLen);

/* PIN of a container (device layer) or of a user's key (top layer). A PIN has
 * at least 8 characters (else 0x0D000024); a wrong one costs one of five
 * retries (0x0D000111), none left locks the key's private-key use
 * (0x0D000025) until unlocked. A right PIN does not give the retries back;
 * XQ_UnLockPIN and a PIN change do. A PIN change keeps the container's salt,
 * so its keys stay as they are stored.
 *
 * What the five tries protect: guessing through these calls is slowed to five
 * guesses per XQ_UnLockPIN. What they do not: XQ_UnLockPIN needs nothing but
 * the user id, and anyone with a copy of the container file tests a guess
 * with one SHA-256, SM4 and SM3 of a few bytes, so a short or common PIN
 * falls. Against that only the PIN's length and the store's file permissions
 * (owner only) stand. */
QZCA_EXPORT int XQ_Sof_ModifyUserPIN(const char* name, const char* oldPin, const char* newPin);
QZCA_EXPORT int XQ_Sof_UnLockPIN(const char* name);
QZCA_EXPORT int XQ_ModifyUserPIN(const char* userId, const char* oldPin, const char* newPin);
QZCA_EXPORT int XQ_UnLockPIN(const char* userId);

/* Data files of the store, scrambled under their name and checked by SHA-256
 * on reading (0x0D000034 when damaged). A label is at most 32 characters; the
 * label buffer of XQ_Sof_ReadFile needs 32 bytes and gets no terminator. A
 * read into a buffer below the stored length gives 0x0D000020 and leaves *len;
 * a damaged one sets *len to the stored length and hands out no data.
 *
 * These files (and the certificates and requests below, which are data files
 * too) are integrity-protected, not confidential: they are keyed by their own
 * name and read without a PIN, so any process that can read the store, or a
 * copy of it, reads them. Keep secrets out of them, or encrypt them first. */
QZCA_EXPORT int XQ_Sof_WriteFile(const char* name, const char* label, const unsigned char* data,
                                 int len);
QZCA_EXPORT int XQ_Sof_ReadFile(const char* name, char* label, unsigned char* out, int* len);
QZCA_EXPORT int XQ_Sof_DeleteFile(const char* name);
QZCA_EXPORT int XQ_WriteFile(const char* name, const unsigned char* data, int len);
QZCA_EXPORT int XQ_ReadFile(const char* name, unsigned char* out, int* len);
QZCA_EXPORT int XQ_DeleteFile(const char* name);

/* Key pairs of a container (device layer) or of a user (top layer). Generation
 * first deletes the container and its certificate and makes it anew under the
 * PIN: the old key is gone then, also when the generation fails later (an
 * empty container is left). An output buffer too small for the key or request
 * gives 0x0D000020 with the needed size written back. Private-key use needs
 * the PIN and refuses a locked container (0x0D000025). SM2 signatures are r
 * then s (64 bytes) under the identity "1234567812345678"; SM2 cipher texts
 * are C1 C2 C3 (input + 96 bytes). RSA hash types: 0 SHA-1, 1 SHA-256; ECC:
 * 3 SHA-1, 4 SHA-256. A failed decryption gives 0x0D00006C. Certificates are
 * file paths or PEM texts. */
QZCA_EXPORT int XQ_Sof_GenSM2SplitKeyPair(const char* name, const char* pin, unsigned char* out,
                                          int* outLen);
QZCA_EXPORT int XQ_Sof_GenSM2SplitKeyPairCSR(const char* name, const char* pin,
                                             const STRUCT_SUBJECTINFO* subject, unsigned char* out,
                                             int* outLen);
QZCA_EXPORT int XQ_Sof_ExportSM2PublicKey(const char* name, unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_Sof_ExportSM2KeyPairId(const char* name, unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_Sof_SM2Sign(const char* name, const char* pin, const unsigned char* msg,
                               int msgLen, unsigned char* sig, int* sigLen);
QZCA_EXPORT int XQ_Sof_SM2Verify(const unsigned char* msg, int msgLen, const unsigned char* sig,
                                 int sigLen, const unsigned char* pubKey, int pubKeyLen,
                                 int* valid);
QZCA_EXPORT int XQ_Sof_SM2Encrypt(const unsigned char* in, int inLen, const unsigned char* pubKey,
                                  int pubKeyLen, unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_Sof_SM2Decrypt(const char* name, const char* pin, const unsigned char* in,
                                  int inLen, unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_Sof_GenRSASplitKeyPair(int bits, const char* name, const char* pin,
                                          unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_Sof_GenRSASplitKeyPairCSR(int bits, const char* name, const char* pin,
                                             const STRUCT_SUBJECTINFO* subject, unsigned char* out,
                                             int* outLen);
QZCA_EXPORT int XQ_Sof_ExportRSAPublicKey(int bits, const char* name, unsigned char* out,
                                          int* outLen);
QZCA_EXPORT int XQ_Sof_RSASign(int bits, int hashType, const char* name, const char* pin,
                               const unsigned char* msg, int msgLen, unsigned char* sig,
                               int* sigLen);
QZCA_EXPORT int XQ_Sof_RSAVerify(int bits, int hashType, const unsigned char* msg, int msgLen,
                                 const unsigned char* sig, int sigLen, const unsigned char* pubKey,
                                 int pubKeyLen, int* valid);
QZCA_EXPORT int XQ_Sof_RSAVerifyByCertificate(int bits, int hashType, const unsigned char* msg,
                                              int msgLen, const unsigned char* sig, int sigLen,
                                              const char* pubKeyBase64, int pubKeyBase64Len,
                                              int* valid);
QZCA_EXPORT int XQ_Sof_RSAEnc(const unsigned char* pubKey, int pubKeyLen, const unsigned char* in,
                              int inLen, unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_Sof_RSADec(const char* name, const char* pin, const unsigned char* in,
                              int inLen, unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_Sof_GenECCSplitKeyPair(int curve, const char* name, const char* pin,
                                          unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_Sof_GenECCSplitKeyPairCSR(int curve, const char* name, const char* pin,
                                             const STRUCT_SUBJECTINFO* subject, unsigned char* out,
                                             int* outLen);
/* out needs 158 bytes (the key of the largest curve). */
QZCA_EXPORT int XQ_Sof_ExportECCPublicKey(const char* name, unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_Sof_ECCSign(int curve, int hashType, const char* name, const char* pin,
                               const unsigned char* msg, int msgLen, unsigned char* sig,
                               int* sigLen);
QZCA_EXPORT int XQ_Sof_ECCVerify(int curve, int hashType, const unsigned char* msg, int msgLen,
                                 const unsigned char* sig, int sigLen, const unsigned char* pubKey,
                                 int pubKeyLen, int* valid);
QZCA_EXPORT int XQ_Sof_ECCVerifyByCertificate(int curve, int hashType, const unsigned char* msg,
                                              int msgLen, const unsigned char* sig, int sigLen,
                                              const char* certificate, int certLen, int* valid);
QZCA_EXPORT int XQ_Sof_ECCEncrypt(const unsigned char* in, int inLen, const unsigned char* pubKey,
                                  int pubKeyLen, unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_Sof_ECCDecrypt(const char* name, const char* pin, const unsigned char* in,
                                  int inLen, unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_Sof_ECIES_Encrypt(const unsigned char* pubKey, int pubKeyLen,
                                     const unsigned char* in, int inLen, unsigned char* out,
                                     int* outLen);
QZCA_EXPORT int XQ_Sof_ECIES_Decrypt(const char* name, const char* pin, const unsigned char* in,
                                     int inLen, unsigned char* out, int* outLen);

QZCA_EXPORT int XQ_GenerateApplyCerByDER(const char* userId, const char* pin, int alg, int bits,
                                         unsigned char* out, int* outLen);
/* Deletes the user's certificate, then returns the stored request (no new key
 * is made) while it is for the key the user holds; otherwise a new key
 * replaces the old one, as XQ_GenerateApplyCerByDER makes it, with its
 * request. */
QZCA_EXPORT int XQ_GenerateApplyCerByCSR(const char* userId, const char* pin, int alg, int bits,
                                         const STRUCT_SUBJECTINFO* subject, unsigned char* out,
                                         int* outLen);
QZCA_EXPORT int XQ_Sign(const char* userId, const char* pin, const unsigned char* msg, int msgLen,
                        unsigned char* sig, int* sigLen, int hashType);
QZCA_EXPORT int XQ_VerifyByPubkey(const unsigned char* msg, int msgLen, const unsigned char* sig,
                                  int sigLen, const unsigned char* pubKey, int pubKeyLen, int alg,
                                  int hashType, int* valid);
QZCA_EXPORT int XQ_VerifyByCertificate(const unsigned char* msg, int msgLen,
                                       const unsigned char* sig, int sigLen,
                                       const char* certificate, int certLen, int hashType,
                                       int* valid);
QZCA_EXPORT int XQ_ASymmEncrypt(const char* certificate, int certLen, const unsigned char* in,
                                int inLen, unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_ASymmDecrypt(const char* userId, const char* pin, const unsigned char* in,
                                int inLen, unsigned char* out, int* outLen);

/* A container's certificate (DER) and certificate request (text) in the store. */
QZCA_EXPORT int XQ_Sof_Import_Certificate(const char* name, const unsigned char* der, int len);
QZCA_EXPORT int XQ_Sof_Export_Certificate(const char* name, unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_Sof_Delete_Certificate(const char* name);
QZCA_EXPORT int XQ_Sof_Import_CSR(const char* name, const unsigned char* data, int len);
QZCA_EXPORT int XQ_Sof_Export_CSR(const char* name, unsigned char* out, int* outLen);
QZCA_EXPORT int XQ_Sof_Delete_CSR(const char* name);

/* PKCS#12 import (older files with RC2 or 3DES too): the container and its
 * certificate are deleted and the container made anew under the PIN first, so
 * a wrong password (0x0D000061) leaves an empty container. */
QZCA_EXPORT int XQ_Sof_Import_P12Cer(const unsigned char* p12Der, int p12Len,
                                     const char* p12Password, const char* name, const char* pin);
QZCA_EXPORT int XQ_Sof_Import_P12CerPath(const char* p12Path, const char* p12Password,
                                         const char* name, const char* pin);
QZCA_EXPORT int XQ_ImportP12Certificate(const char* p12Path, const char* p12Password,
                                        const char* userId, const char* pin);
/* A user's certificate: stored from a path or text (DER or PEM; 1 when it
 * cannot be read), handed out as PEM with a terminator (0x0D020005 when it is
 * outside its validity period, the PEM written all the same). */
QZCA_EXPORT int XQ_ImportCertificate(const char* userId, const char* certificate);
QZCA_EXPORT int XQ_ExportCertificate(const char* userId, char* pemOut, int* pemLen);
QZCA_EXPORT int XQ_RemoveFiles(const char* userId);
/* Trust anchors: the OCSP responder's chain and the CA chain for CRL checks
 * (paths or texts; 1 when none is given). Checks: status 0 good, 1 revoked,
 * 2 unknown per certificate; results 0 valid, 1 not. */
QZCA_EXPORT int XQ_InitCerts(const char* ocspFirst, const char* ocspSecond, const char* ocspThird,
                             const char* caRootCert, const char* caSubCert);
QZCA_EXPORT int XQ_CertsCheckWithOCSP(const char* const* certificates, int count, int* status);
QZCA_EXPORT int XQ_CertsCheckWithCrls(const char* const* certificates, int count,
                                      const char* const* crls, int crlCount, int* results);

/* The certificate application's body (nothing is sent); 1 when it is built. */
QZCA_EXPORT int XQ_Sof_ApplyCertificateCA(const char* name, const char* templateId,
                                          const unsigned char* data, int dataLen,
                                          const char* extension, int reserved,
                                          STRUCT_USERINFO userInfo, STRUCT_SUBJECTINFO subject);

#ifdef __cplusplus
}

#include <map>
#include <string>

/* The certificate server (HTTPS only, verified; another scheme fails as the
 * transfer's error and sends nothing): the user's certificate, or a whole
 * PKCS#12 (opened with the "key_pass" parameter, stored under pin). params
 * carry "access_key", "secret_key" (the HMAC-SHA1 key of the signed
 * headers), "sign_method", "user_name" and anything else the server wants;
 * the body carries all of them. A transfer error of the certificate request
 * gives the HTTP client's error number; a server refusal 0x0D000070 with its
 * message. */
extern "C" QZCA_EXPORT int XQ_RequestCertificate(const char* userId, const std::string& url,
                                                 const std::map<std::string, std::string>& params,
                                                 std::string response, int* success,
                                                 std::string* message);
extern "C" QZCA_EXPORT int XQ_RequestP12Certificate(
    const char* userId, const std::string& url, const std::map<std::string, std::string>& params,
    const std::string& pin, std::string response, int* success, std::string* message);
#endif

#endif /* SECURITY_DEVICE_SKF_QZCA_H_ */
