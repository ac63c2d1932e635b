#ifndef SECURITY_DEVICE_SKF_SKF_STORE_H_
#define SECURITY_DEVICE_SKF_SKF_STORE_H_

// The soft key device's files. Every container and data file is one file in
// the store directory, named by a one-way scramble of its logical name.
//
// A container file is a run of records (32-bit little-endian tag, 32-bit
// little-endian length, value); its information record carries the salt under
// the PIN, the salt's SM3 digest and the PIN retry counter (skf_pin.h).
// Private-key records are scrambled under the salt. A data file holds a label,
// the data's length and SHA-256, and the data scrambled under the file's
// logical name.
//
// Files are read whole, changed in memory and written whole: beside the old
// file under a new name (O_EXCL, 0600), synced and renamed over it, so a crash
// leaves the old file or the new one. Nothing is cached: each operation reads
// its file again.

#include <openssl/crypto.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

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

// Bytes that held a share, a key or a salt: cleared when they go.
class SecretBytes {
 public:
  SecretBytes() = default;
  explicit SecretBytes(size_t n) : bytes_(n) {}
  SecretBytes(const unsigned char* p, size_t n) : bytes_(p, p + n) {}
  SecretBytes(SecretBytes&& o) noexcept = default;
  SecretBytes& operator=(SecretBytes&& o) noexcept {
    wipe();
    bytes_ = std::move(o.bytes_);
    return *this;
  }
  SecretBytes(const SecretBytes&) = delete;
  SecretBytes& operator=(const SecretBytes&) = delete;
  ~SecretBytes() { wipe(); }
  unsigned char* data() { return bytes_.data(); }
  const unsigned char* data() const { return bytes_.data(); }
  int size() const { return static_cast<int>(bytes_.size()); }
  void resize(size_t n) {
    if (n < bytes_.size()) OPENSSL_cleanse(bytes_.data() + n, bytes_.size() - n);
    bytes_.resize(n);
  }

 private:
  void wipe() {
    if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
  }
  std::vector<unsigned char> bytes_;
};

// The 28-character scramble of text (SHA-1, Base64, "+/=" to "tab").
void Internal_GetConfusionName(const char* text, char out[kConfusionNameLength + 1]);
// Full paths of a container file and a data file; 0x0D000030 before
// initialisation, 0x0D000006 for an empty name. path needs kStorePathCapacity.
int Internal_GetConfusionContainerName(const char* name, char* path);
int XQ_Skf_GetConfusionFileName(const char* name, char* path);

// Record access on an open file. Select copies the first record of the tag:
// *cap is the capacity (0x0D000020 below the length), set to the length;
// 0x0D000035 when absent, the file is empty or a record overruns it.
int Internal_SelectContainerInfo(FILE* f, uint32_t tag, unsigned char* out, int* cap);
// Overwrites a record of the tag and length in place, keeps one of another
// length (returning 0), else appends; 0x0D00002F on a short write.
int Internal_InsertOrUpdateContainerInfo(FILE* f, uint32_t tag, const unsigned char* data,
                                         int len);

// A container file read whole. Records keep their file order; a changed one
// stays in its place, a new one goes at the end. A lookup takes the first
// record of its tag, as a scan from the start does; records of other tags are
// kept as they are.
class Container {
 public:
  // 0; 0x0D00002E when the file cannot be opened; 0x0D000035 when it is
  // empty or a record overruns it.
  int load(const char* name);
  int parse(const unsigned char* data, size_t size);

  const std::vector<unsigned char>* find(uint32_t tag) const;
  void set(uint32_t tag, std::vector<unsigned char> value);
  void set(uint32_t tag, const unsigned char* data, size_t len) {
    set(tag, std::vector<unsigned char>(data, data + len));
  }
  void erase(uint32_t tag);
  // The file's bytes.
  std::vector<unsigned char> bytes() const;
  // Writes them over name's file as a whole; 0x0D00002F when that fails (the
  // old file then stays as it was).
  int save(const char* name) const;

 private:
  std::vector<std::pair<uint32_t, std::vector<unsigned char>>> records_;
};

// The information record (tag 0x0C303003), 84 bytes, integers little-endian.
struct InfoRecord {
  static constexpr int kOrigin = 0, kAlg = 1, kBits = 2, kByte6 = 6, kState = 7, kCounter = 8,
                       kSalt = 12, kDigest = 44, kLimit = 76, kLeft = 80;
  unsigned char bytes[kInfoRecordLength] = {};
  uint32_t field(int offset) const;
  void setField(int offset, uint32_t v);
};
// 0x0D000035 when the container has no information record of at least 84 bytes.
int readInfo(const Container& c, InfoRecord* info);
void writeInfo(Container* c, const InfoRecord& info);

// A container of its mark and an information record (origin, algorithm, key
// size, byte 6; state 9, counter 0, five retries) with a fresh salt under
// pin, in memory; the salt is written to salt.
int Internal_NewContainer(const char* pin, unsigned char origin, unsigned char alg, uint32_t bits,
                          unsigned char byte6, Container* c, unsigned char salt[kSaltLength]);
int XQ_Skf_CreateContainer(const char* name, const char* pin);
int XQ_Skf_DeleteContainer(const char* name);
// Deletes the container's two certificate files, then the container.
int Internal_DeleteContainer(const char* name);
int XQ_Skf_GetAlgorithmInfo(const char* name, unsigned char* alg, uint32_t* bits);
int XQ_Skf_GetUserPINInfo(const char* name, uint32_t* limit, uint32_t* left);
int XQ_Skf_GetContainerStatus(const char* name, int* flag, int* locked, uint32_t* counter);
int XQ_Skf_ModifyContainerStatus(const char* name, int code);
// The same change on a container in memory.
void Internal_ApplyContainerStatus(InfoRecord* info, int code);

// Scrambles data under key into out (capacity *outLen, at least len + 208).
int DoDataConfusion(const unsigned char* key, int keyLen, const unsigned char* data, int len,
                    unsigned char* out, int* outLen);
// 1 when the value's tag matched; 0 when not (output untouched or wiped);
// 0x0D000020 when *outLen is below len - 208; 0x0D000006 for a short input.
int UndoDataConfusion(const unsigned char* key, int keyLen, const unsigned char* in, int len,
                      unsigned char* out, int* outLen);
// A private value scrambled under the container's salt (empty when it fails),
// and back: 0, or 0x0D000034 when the stored value is not one of plainLen
// bytes under this salt.
std::vector<unsigned char> scrambleUnderSalt(const unsigned char salt[kSaltLength],
                                             const unsigned char* data, int len);
int unscrambleUnderSalt(const unsigned char salt[kSaltLength],
                        const std::vector<unsigned char>& stored, int plainLen,
                        SecretBytes* plain);
// SHA-256 over a's bytes, then b's when given.
void sha256Of(const std::vector<unsigned char>& a, const std::vector<unsigned char>* b,
              unsigned char out[32]);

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
