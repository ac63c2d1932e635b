#ifndef SECURITY_QZCA_TYPES_H_
#define SECURITY_QZCA_TYPES_H_

/* The SDK's shared types, plain C: the public header exports them and every
 * layer reads them. */

#include <stdint.h>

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

#endif /* SECURITY_QZCA_TYPES_H_ */
