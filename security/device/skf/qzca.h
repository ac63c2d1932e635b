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

#ifdef __cplusplus
extern "C" {
#endif

#define QZCA_EXPORT __attribute__((visibility("default")))

/* Key algorithm and size of the top layer (the alg argument). */
typedef enum {
  PUBLICKEY_ALG_SM2 = 0,      /* SM2 two-party split key, 256 bits */
  PUBLICKEY_ALG_RSA = 1,      /* RSA two-party split key, 1024 to 8192 bits */
  PUBLICKEY_ALG_ECC192 = 2,   /* prime192v1 */
  PUBLICKEY_ALG_ECC224 = 3,   /* secp224r1 */
  PUBLICKEY_ALG_ECC256 = 4,   /* prime256v1 */
  PUBLICKEY_ALG_ECC384 = 5,   /* secp384r1 */
  PUBLICKEY_ALG_ECC521 = 6    /* secp521r1 */
} ENUM_PUBLICKEY_ALG;

/* Certificate subject: zero-terminated fields; an empty one is left out. */
typedef struct {
  char country[32];
  char stateOrProvince[32];
  char locality[32];
  char organization[64];
  char organizationUnit[64];
  char commonName[64];
  char domainComponent1[128];
  char domainComponent2[128];
  char domainComponent3[128];
  char uid[32];
} STRUCT_SUBJECTINFO;

/* Applicant of a certificate application; the area's layout follows userType. */
typedef struct {
  char userName[26];
  char credentialType[2];
  char credentialNum[26];
  char phone[12];
  char email[51];
  char address[51];
} STRUCT_PERSONINFO;

typedef struct {
  char companyName[51];
  char organizationCode[26];
  char taxationNum[26];
  char connectName[26];
  char connectPhone[12];
  char connectEmail[51];
  char connectAddress[51];
} STRUCT_COMPANYINFO;

typedef struct {
  char domainName[101];
  char companyName[51];
  char connectName[26];
  char connectPhone[12];
  char connectEmail[51];
  char connectAddress[51];
} STRUCT_SERVERINFO;

typedef struct {
  char deviceId[65];
  char manufacturer[26];
  char deviceVersion[33];
  char hwVersion[17];
  char firmwareVersion[65];
} STRUCT_DEVICEINFO;

typedef struct {
  int32_t userType; /* 1 person, 2 company, 3 server, 4 device */
  union {
    STRUCT_PERSONINFO person;
    STRUCT_COMPANYINFO company;
    STRUCT_SERVERINFO server;
    STRUCT_DEVICEINFO device;
    char area[292];
  } info;
} STRUCT_USERINFO;

/* The caller's symmetric context, from XQ_SymmInit to XQ_SymmFinal. */
typedef struct {
  void* cipher; /* the engine's state; set by XQ_SymmInit, freed by XQ_SymmFinal */
  unsigned char iv[16];
  unsigned char key[32];
  int32_t alg; /* 0x0401..0x0405 SM4, 0x1401..0x1407 AES (ECB CBC CFB OFB CTR GCM CCM) */
} STRUCT_SYMMCONTEXT;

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
