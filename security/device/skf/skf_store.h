#ifndef SECURITY_DEVICE_SKF_SKF_STORE_H_
#define SECURITY_DEVICE_SKF_SKF_STORE_H_

// The soft key device's files. Every container and data file is one file in
// the store directory, named by a one-way scramble of its logical name.
//
// A container file is a run of records (32-bit little-endian tag, 32-bit
// little-endian length, value); its information record carries the salt under
// the PIN, the salt's SM3 digest and the PIN retry counter. Private-key
// records are scrambled under the salt. A data file holds a label, the data's
// length and SHA-256, and the data scrambled under the file's logical name.
// Nothing is cached: each operation opens and closes its file.

#include <cstdint>
#include <cstdio>

namespace qzca {

enum ContainerTag : uint32_t {
  kTagContainerMark = 0x0C303001,
  kTagInfo = 0x0C303003,
  kTagSm2PublicKey = 0x0C303004,
  kTagSm2KeyPairId = 0x0C303005,
  kTagSm2Share1 = 0x0C303006,
  kTagSm2Share2 = 0x0C303007,
  kTagSm2SharesDigest = 0x0C303008,
  kTagRsaPublicKey = 0x0C303009,
  kTagRsaShare1 = 0x0C303010,
  kTagRsaShare2 = 0x0C303011,
  kTagRsaSharesDigest = 0x0C303012,
  kTagEccPublicKey = 0x0C303013,
  kTagEccPublicKeyLength = 0x0C303014,
  kTagEccPrivateKeyLength = 0x0C303015,
  kTagEccPrivateKey = 0x0C303016,
  kTagEccPrivateKeyDigest = 0x0C303017,
};

enum DataFileTag : uint32_t {
  kTagFileLabel = 0x0C303101,
  kTagFileData = 0x0C303102,
  kTagFileLength = 0x0C303103,
  kTagFileDigest = 0x0C303104,
};

// The algorithm byte of the information record.
enum ContainerAlg : unsigned char {
  kContainerAlgSm2 = 3,
  kContainerAlgEcc = 4,
  kContainerAlgRsa = 5,
  kContainerAlgNone = 0xF0,
};

// Status codes of XQ_Skf_ModifyContainerStatus.
inline constexpr int kStatusUnlock = 2;
inline constexpr int kStatusWrongPin = 4;
inline constexpr int kStatusUsed = 16;

inline constexpr int kInfoRecordLength = 84;
inline constexpr int kSaltLength = 16;
inline constexpr int kConfusionNameLength = 28;
inline constexpr int kStorePathCapacity = 384 + kConfusionNameLength + 1;
// Cover area in front of every scrambled value, and what a scramble adds.
inline constexpr int kScrambleCover = 192;
inline constexpr int kScrambleOverhead = kScrambleCover + 16;
inline constexpr int kPinMinLength = 8;
inline constexpr int kPinRetryLimit = 5;

// The 28-character scramble of text (SHA-1, Base64, "+/=" to "tab").
void Internal_GetConfusionName(const char* text, char out[kConfusionNameLength + 1]);
// Full paths of a container file and a data file; 0x0D000030 before
// initialisation, 0x0D000006 for an empty name. path needs kStorePathCapacity.
int Internal_GetConfusionContainerName(const char* name, char* path);
int XQ_Skf_GetConfusionFileName(const char* name, char* path);

// Record access on an open container file. Select copies the first record of
// the tag: *cap is the capacity (0x0D000020 below the length), set to the
// length; 0x0D000035 when absent, the file is empty or a record overruns it.
int Internal_SelectContainerInfo(FILE* f, uint32_t tag, unsigned char* out, int* cap);
// Overwrites a record of the tag and length in place, keeps one of another
// length (returning 0), else appends; 0x0D00002F on a short write.
int Internal_InsertOrUpdateContainerInfo(FILE* f, uint32_t tag, const unsigned char* data,
                                         int len);

int XQ_Skf_CreateContainer(const char* name, const char* pin);
int XQ_Skf_DeleteContainer(const char* name);
// The container file anew for an SM2 key pair brought in from outside
// (origin 1, algorithm SM2); its certificate files stay.
int Internal_CreateImportedSm2Container(const char* name, const char* pin);
// Deletes the container's two certificate files, then the container.
int Internal_DeleteContainer(const char* name);
int XQ_Skf_GetAlgorithmInfo(const char* name, unsigned char* alg, uint32_t* bits);
int XQ_Skf_GetUserPINInfo(const char* name, uint32_t* limit, uint32_t* left);
int XQ_Skf_GetContainerStatus(const char* name, int* flag, int* locked, uint32_t* counter);
int XQ_Skf_ModifyContainerStatus(const char* name, int code);
// Rewrites the information record's algorithm and key size (key generation, import).
int Internal_SetContainerAlgorithm(const char* name, unsigned char alg, uint32_t bits);

int Internal_PINExtension(const char* pin, const unsigned char salt[kSaltLength],
                          unsigned char protectedSalt[32], unsigned char digest[32]);
int Internal_PINReduction(const char* pin, const unsigned char protectedSalt[32],
                          unsigned char salt[kSaltLength]);
// 0 when the PIN opens the container; a wrong one lowers the retries left and
// gives 0x0D000111. With salt given, the recovered salt is written there.
int XQ_Skf_CheckUserPIN(const char* name, const char* pin, unsigned char* salt = nullptr);
// A locked container refuses with 0x0D000025, so PINs cannot be guessed without end.
int XQ_Skf_ModifyUserPIN(const char* name, const char* oldPin, const char* newPin);
int XQ_Skf_UnLockPIN(const char* name);

// Scrambles data under key into out (capacity *outLen, at least len + 208).
int DoDataConfusion(const unsigned char* key, int keyLen, const unsigned char* data, int len,
                    unsigned char* out, int* outLen);
// 1 when the value's tag matched; 0 when not (output untouched or wiped);
// 0x0D000020 when *outLen is below len - 208; 0x0D000006 for a short input.
int UndoDataConfusion(const unsigned char* key, int keyLen, const unsigned char* in, int len,
                      unsigned char* out, int* outLen);

// Block scatter of data over six rows a 32-byte block (no store file uses it).
int DoDataDiv(const unsigned char* key, int keyLen, const unsigned char* data, int len,
              unsigned char* out, int* outLen);
int UndoDataDiv(const unsigned char* key, int keyLen, const unsigned char* in, int inLen,
                unsigned char* out, int dataLen);

int XQ_Skf_WriteFile(const char* name, const char* label, const unsigned char* data, int len);
int XQ_Skf_ReadFile(const char* name, char* label, unsigned char* out, int* len);
int XQ_Skf_DeleteFile(const char* name);

}  // namespace qzca

#endif  // SECURITY_DEVICE_SKF_SKF_STORE_H_
