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
 * retries (0x0D000111), none left locks the key (0x0D000025) until unlocked. */
QZCA_EXPORT int XQ_Sof_ModifyUserPIN(const char* name, const char* oldPin, const char* newPin);
QZCA_EXPORT int XQ_Sof_UnLockPIN(const char* name);
QZCA_EXPORT int XQ_ModifyUserPIN(const char* userId, const char* oldPin, const char* newPin);
QZCA_EXPORT int XQ_UnLockPIN(const char* userId);

/* Data files of the store, scrambled under their name and checked by SHA-256
 * on reading (0x0D000034 when damaged). A label is at most 32 characters; the
 * label buffer of XQ_Sof_ReadFile needs 32 bytes and gets no terminator. A
 * read into a buffer below the stored length gives 0x0D000020 and leaves *len. */
QZCA_EXPORT int XQ_Sof_WriteFile(const char* name, const char* label, const unsigned char* data,
                                 int len);
QZCA_EXPORT int XQ_Sof_ReadFile(const char* name, char* label, unsigned char* out, int* len);
QZCA_EXPORT int XQ_Sof_DeleteFile(const char* name);
QZCA_EXPORT int XQ_WriteFile(const char* name, const unsigned char* data, int len);
QZCA_EXPORT int XQ_ReadFile(const char* name, unsigned char* out, int* len);
QZCA_EXPORT int XQ_DeleteFile(const char* name);

#ifdef __cplusplus
}
#endif

#endif /* SECURITY_DEVICE_SKF_QZCA_H_ */
