#include "security/device/skf/skf_store.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "security/crypto/symm_cipher.h"
#include "security/device/skf/qzca.h"
#include "security/device/skf/sdk_state.h"
#include "security/device/skf/skf_util.h"

namespace qzca {

namespace {

// Fixed for every store this library writes: files of other builds must open.
constexpr unsigned char PIN_EXT_IVEC[16] = {0x3a, 0x91, 0x5c, 0x07, 0xe2, 0x48, 0xb6, 0x1d,
                                            0x7f, 0x20, 0xc4, 0x9e, 0x55, 0x0b, 0xd8, 0x63};
constexpr char kScrambleConstant[] = "5f1c0e8a9b3d47a2c6e0f4b18d27a93e";
static_assert(sizeof kScrambleConstant == 33);

constexpr int kInfoOffsetAlg = 1;
constexpr int kInfoOffsetBits = 2;
constexpr int kInfoOffsetState = 7;
constexpr int kInfoOffsetCounter = 8;
constexpr int kInfoOffsetSalt = 12;
constexpr int kInfoOffsetDigest = 44;
constexpr int kInfoOffsetLimit = 76;
constexpr int kInfoOffsetLeft = 80;

uint32_t getLe32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void putLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

class File {
 public:
  File(const char* path, const char* mode) : f_(std::fopen(path, mode)) {}
  explicit File(FILE* f) : f_(f) {}
  ~File() {
    if (f_) std::fclose(f_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  FILE* get() const { return f_; }
  explicit operator bool() const { return f_ != nullptr; }

 private:
  FILE* f_;
};

// Cleared when it goes out of scope: it held a salt, a share or a key.
struct Secret {
  explicit Secret(size_t n) : bytes(n) {}
  ~Secret() { OPENSSL_cleanse(bytes.data(), bytes.size()); }
  unsigned char* data() { return bytes.data(); }
  std::vector<unsigned char> bytes;
};

long fileSize(FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  return std::ftell(f);
}

enum class Scan { kFound, kAbsent, kDamaged };

// Finds the first record of tag; offset is that of its value. Records that
// overrun the file mark it damaged, so no length from the file is trusted.
Scan findRecord(FILE* f, uint32_t tag, long* offset, uint32_t* length, long* end) {
  const long size = fileSize(f);
  if (size < 0) return Scan::kDamaged;
  *end = size;
  long pos = 0;
  while (pos < size) {
    unsigned char head[8];
    if (size - pos < 8 || std::fseek(f, pos, SEEK_SET) != 0 || std::fread(head, 1, 8, f) != 8)
      return Scan::kDamaged;
    const uint32_t t = getLe32(head), len = getLe32(head + 4);
    if (static_cast<unsigned long>(len) > static_cast<unsigned long>(size - pos - 8))
      return Scan::kDamaged;
    if (t == tag) {
      *offset = pos + 8;
      *length = len;
      return Scan::kFound;
    }
    pos += 8 + static_cast<long>(len);
  }
  return Scan::kAbsent;
}

bool writeAll(FILE* f, const void* data, size_t n) { return std::fwrite(data, 1, n, f) == n; }

bool appendRecord(FILE* f, uint32_t tag, const unsigned char* data, uint32_t len) {
  unsigned char head[8];
  putLe32(head, tag);
  putLe32(head + 4, len);
  return writeAll(f, head, 8) && writeAll(f, data, len);
}

struct Info {
  unsigned char bytes[kInfoRecordLength];
};

int readInfo(FILE* f, Info* info) {
  int cap = kInfoRecordLength;
  const int r = Internal_SelectContainerInfo(f, kTagInfo, info->bytes, &cap);
  if (r != QZCA_OK) return r;
  // A record of another length cannot be the information record of this format.
  return cap == kInfoRecordLength ? QZCA_OK : QZCA_RECORD_MISSING;
}

int writeInfo(FILE* f, const Info& info) {
  const int r = Internal_InsertOrUpdateContainerInfo(f, kTagInfo, info.bytes, kInfoRecordLength);
  if (r == QZCA_OK && std::fflush(f) != 0) return QZCA_CONTAINER_APPEND;
  return r;
}

bool pinUsable(const char* pin) { return pin && std::strlen(pin) >= kPinMinLength; }

void pinKey(const char* pin, unsigned char key[16]) {
  unsigned char digest[32];
  unsigned int n = 0;
  EVP_Digest(pin, std::strlen(pin), digest, &n, EVP_sha256(), nullptr);
  std::memcpy(key, digest, 16);
  OPENSSL_cleanse(digest, sizeof digest);
}

// Column i of the 192-byte cover lands in row (h[i] mod 6).
void confusionPositions(const unsigned char* key, int keyLen, int positions[32]) {
  std::vector<unsigned char> seed(kScrambleConstant, kScrambleConstant + 32);
  seed.insert(seed.end(), key, key + keyLen);
  unsigned char h[32];
  sm3(seed.data(), static_cast<int>(seed.size()), h);
  OPENSSL_cleanse(seed.data(), seed.size());
  for (int i = 0; i < 32; ++i) positions[i] = (h[i] % 6) * 32 + i;
}

int openForCreate(const char* path, FILE** f) {
  // Owner-only: the files carry the salt's digest, and others must not guess PINs offline.
  const int fd = ::open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  *f = ::fdopen(fd, "wb+");
  if (!*f) {
    ::close(fd);
    return -1;
  }
  return 0;
}

int removeIfPresent(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0) return QZCA_OK;
  return ::remove(path) == 0 ? QZCA_OK : static_cast<int>(QZCA_FAIL_MINUS_ONE);
}

int resolve(const char* name, char* path, bool container) {
  return container ? Internal_GetConfusionContainerName(name, path)
                   : XQ_Skf_GetConfusionFileName(name, path);
}

}  // namespace

void Internal_GetConfusionName(const char* text, char out[kConfusionNameLength + 1]) {
  unsigned char digest[20];
  unsigned int n = 0;
  EVP_Digest(text, std::strlen(text), digest, &n, EVP_sha1(), nullptr);
  int len = kConfusionNameLength + 1;
  base64_encode(digest, 20, out, &len);
  for (int i = 0; i < kConfusionNameLength; ++i) {
    if (out[i] == '+') out[i] = 't';
    else if (out[i] == '/') out[i] = 'a';
    else if (out[i] == '=') out[i] = 'b';
  }
  out[kConfusionNameLength] = 0;
}

namespace {
int confusionPath(const char* name, int rounds, char* path) {
  if (!pGlobalInitFlag) return QZCA_NOT_INITIALISED;
  if (!name || !*name || !path) return QZCA_INVALID_ARG;
  char a[kConfusionNameLength + 1], b[kConfusionNameLength + 1];
  Internal_GetConfusionName(name, a);
  for (int i = 1; i < rounds; ++i) {
    Internal_GetConfusionName(a, b);
    std::memcpy(a, b, sizeof a);
  }
  std::snprintf(path, kStorePathCapacity, "%s%s", pGlobalDevicePath, a);
  return QZCA_OK;
}
}  // namespace

int Internal_GetConfusionContainerName(const char* name, char* path) {
  return confusionPath(name, 10, path);
}

int XQ_Skf_GetConfusionFileName(const char* name, char* path) {
  return confusionPath(name, 7, path);
}

int Internal_SelectContainerInfo(FILE* f, uint32_t tag, unsigned char* out, int* cap) {
  if (!f) return QZCA_CONTAINER_OPEN;
  if (!out) return QZCA_INVALID_ARG;
  long offset = 0, end = 0;
  uint32_t len = 0;
  if (findRecord(f, tag, &offset, &len, &end) != Scan::kFound) return QZCA_RECORD_MISSING;
  if (len == 0) return QZCA_OK;
  if (!cap || static_cast<uint32_t>(*cap) < len || *cap < 0) return QZCA_BUFFER_SMALL;
  if (std::fseek(f, offset, SEEK_SET) != 0 || std::fread(out, 1, len, f) != len)
    return QZCA_RECORD_MISSING;
  *cap = static_cast<int>(len);
  return QZCA_OK;
}

int Internal_InsertOrUpdateContainerInfo(FILE* f, uint32_t tag, const unsigned char* data,
                                         int len) {
  if (!f) return QZCA_CONTAINER_OPEN;
  if (!data || len <= 0) return QZCA_INVALID_ARG;
  long offset = 0, end = 0;
  uint32_t found = 0;
  switch (findRecord(f, tag, &offset, &found, &end)) {
    case Scan::kFound:
      if (found != static_cast<uint32_t>(len)) return QZCA_OK;
      if (std::fseek(f, offset, SEEK_SET) != 0 || !writeAll(f, data, found))
        return QZCA_CONTAINER_APPEND;
      return QZCA_OK;
    case Scan::kAbsent:
      if (std::fseek(f, 0, SEEK_END) != 0 || !appendRecord(f, tag, data, len))
        return QZCA_CONTAINER_APPEND;
      return QZCA_OK;
    case Scan::kDamaged:
      break;
  }
  return QZCA_CONTAINER_APPEND;
}

int Internal_PINExtension(const char* pin, const unsigned char salt[kSaltLength],
                          unsigned char protectedSalt[32], unsigned char digest[32]) {
  if (!pin || !salt || !protectedSalt || !digest) return QZCA_INVALID_ARG;
  unsigned char key[16];
  pinKey(pin, key);
  int n = 0;
  const int r = sm4_encrypt_cbc(key, PIN_EXT_IVEC, salt, kSaltLength, protectedSalt, &n);
  OPENSSL_cleanse(key, sizeof key);
  sm3(salt, kSaltLength, digest);
  return r == 1 && n == 32 ? QZCA_OK : QZCA_INVALID_ARG;
}

int Internal_PINReduction(const char* pin, const unsigned char protectedSalt[32],
                          unsigned char salt[kSaltLength]) {
  if (!pin || !protectedSalt || !salt) return QZCA_INVALID_ARG;
  unsigned char key[16];
  pinKey(pin, key);
  // Without the padding check: a wrong PIN decrypts to noise, which the
  // caller's digest comparison catches.
  Secret plain(32);
  int n = 0;
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  if (ctx && EVP_DecryptInit_ex(ctx, EVP_sm4_cbc(), nullptr, key, PIN_EXT_IVEC) == 1) {
    EVP_CIPHER_CTX_set_padding(ctx, 0);
    EVP_DecryptUpdate(ctx, plain.data(), &n, protectedSalt, 32);
  }
  EVP_CIPHER_CTX_free(ctx);
  OPENSSL_cleanse(key, sizeof key);
  std::memcpy(salt, plain.data(), kSaltLength);
  return QZCA_OK;
}

namespace {
// A new container file: the mark and an information record of the given
// origin and algorithm with a fresh salt under pin.
int createContainer(const char* name, const char* pin, unsigned char origin, unsigned char alg,
                    unsigned char byte6) {
  char path[kStorePathCapacity];
  if (const int r = Internal_GetConfusionContainerName(name, path)) return r;
  if (!pinUsable(pin)) return QZCA_PIN_INVALID;
  struct stat st;
  if (::stat(path, &st) == 0) return QZCA_CONTAINER_EXISTS;
  FILE* raw = nullptr;
  if (openForCreate(path, &raw) != 0) return errno == EEXIST ? QZCA_CONTAINER_EXISTS
                                                             : QZCA_CONTAINER_OPEN;
  File f(raw);
  Info info{};
  info.bytes[0] = origin;
  info.bytes[kInfoOffsetAlg] = alg;
  info.bytes[6] = byte6;
  info.bytes[kInfoOffsetState] = 9;
  Secret salt(kSaltLength);
  RandomBytes(salt.data(), kSaltLength);
  int r = Internal_PINExtension(pin, salt.data(), info.bytes + kInfoOffsetSalt,
                                info.bytes + kInfoOffsetDigest);
  putLe32(info.bytes + kInfoOffsetLimit, kPinRetryLimit);
  putLe32(info.bytes + kInfoOffsetLeft, kPinRetryLimit);
  static const char mark[] = "FFFFFFFFFFFFFFFFFFFFFF";
  if (r == QZCA_OK &&
      !(appendRecord(f.get(), kTagContainerMark, reinterpret_cast<const unsigned char*>(mark), 22) &&
        appendRecord(f.get(), kTagInfo, info.bytes, kInfoRecordLength) &&
        std::fflush(f.get()) == 0))
    r = QZCA_CONTAINER_APPEND;
  if (r != QZCA_OK) ::remove(path);  // no half-made container stays behind
  return r;
}
}  // namespace

int XQ_Skf_CreateContainer(const char* name, const char* pin) {
  return createContainer(name, pin, 2, kContainerAlgNone, 6);
}

int Internal_CreateImportedSm2Container(const char* name, const char* pin) {
  if (const int r = XQ_Skf_DeleteContainer(name)) return r;
  return createContainer(name, pin, 1, kContainerAlgSm2, 0);
}

int XQ_Skf_DeleteContainer(const char* name) {
  char path[kStorePathCapacity];
  if (const int r = Internal_GetConfusionContainerName(name, path)) return r;
  return removeIfPresent(path);
}

int Internal_DeleteContainer(const char* name) {
  if (name && *name) {
    const std::string base(name);
    XQ_Skf_DeleteFile((base + ".CERT1").c_str());
    XQ_Skf_DeleteFile((base + ".CERT2").c_str());
  }
  return XQ_Skf_DeleteContainer(name);
}

namespace {
// The information record of a container, read on construction; status tells
// whether the file opened and the record was there.
struct InfoAccess {
  std::unique_ptr<File> file;
  FILE* f = nullptr;
  Info info{};
  int status;
  InfoAccess(const char* name, const char* mode) {
    char path[kStorePathCapacity];
    status = Internal_GetConfusionContainerName(name, path);
    if (status) return;
    file = std::make_unique<File>(path, mode);
    if (!*file) {
      status = QZCA_CONTAINER_OPEN;
      return;
    }
    f = file->get();
    status = readInfo(f, &info);
  }
  uint32_t field(int offset) const { return getLe32(info.bytes + offset); }
  void setField(int offset, uint32_t v) { putLe32(info.bytes + offset, v); }
};
}  // namespace

int XQ_Skf_GetAlgorithmInfo(const char* name, unsigned char* alg, uint32_t* bits) {
  if (!alg || !bits) return QZCA_INVALID_ARG;
  InfoAccess a(name, "rb");
  if (a.status) return a.status;
  *alg = a.info.bytes[kInfoOffsetAlg];
  *bits = a.field(kInfoOffsetBits);
  return QZCA_OK;
}

int XQ_Skf_GetUserPINInfo(const char* name, uint32_t* limit, uint32_t* left) {
  if (!limit || !left) return QZCA_INVALID_ARG;
  InfoAccess a(name, "rb");
  if (a.status) return a.status;
  *limit = a.field(kInfoOffsetLimit);
  *left = a.field(kInfoOffsetLeft);
  return QZCA_OK;
}

int XQ_Skf_GetContainerStatus(const char* name, int* flag, int* locked, uint32_t* counter) {
  if (!flag || !locked || !counter) return QZCA_INVALID_ARG;
  InfoAccess a(name, "rb");
  if (a.status) return a.status;
  *flag = a.info.bytes[kInfoOffsetState] == 8;
  *locked = a.field(kInfoOffsetLeft) == 0;
  *counter = a.field(kInfoOffsetCounter);
  return QZCA_OK;
}

int XQ_Skf_ModifyContainerStatus(const char* name, int code) {
  InfoAccess a(name, "rb+");
  if (a.status) return a.status;
  if (code == kStatusUnlock) {
    a.setField(kInfoOffsetLeft, a.field(kInfoOffsetLimit));
  } else if (code == kStatusWrongPin) {
    const uint32_t left = a.field(kInfoOffsetLeft);
    a.setField(kInfoOffsetLeft, left > 0 ? left - 1 : 0);
  } else {
    a.setField(kInfoOffsetCounter, a.field(kInfoOffsetCounter) + 1);
  }
  return writeInfo(a.f, a.info);
}

int Internal_SetContainerAlgorithm(const char* name, unsigned char alg, uint32_t bits) {
  InfoAccess a(name, "rb+");
  if (a.status) return a.status;
  a.info.bytes[kInfoOffsetAlg] = alg;
  a.setField(kInfoOffsetBits, bits);
  return writeInfo(a.f, a.info);
}

int XQ_Skf_CheckUserPIN(const char* name, const char* pin, unsigned char* salt) {
  if (!pinUsable(pin)) return QZCA_PIN_INVALID;
  int status;
  Secret recovered(kSaltLength);
  unsigned char digest[32];
  {
    InfoAccess a(name, "rb");
    if (a.status) return a.status;
    Internal_PINReduction(pin, a.info.bytes + kInfoOffsetSalt, recovered.data());
    sm3(recovered.data(), kSaltLength, digest);
    status = CRYPTO_memcmp(digest, a.info.bytes + kInfoOffsetDigest, 32) == 0 ? QZCA_OK
                                                                              : QZCA_PIN_WRONG;
  }
  if (status == QZCA_PIN_WRONG) {
    XQ_Skf_ModifyContainerStatus(name, kStatusWrongPin);
    return status;
  }
  if (salt) std::memcpy(salt, recovered.data(), kSaltLength);
  return QZCA_OK;
}

int XQ_Skf_ModifyUserPIN(const char* name, const char* oldPin, const char* newPin) {
  if (!pinUsable(oldPin) || !pinUsable(newPin)) return QZCA_PIN_INVALID;
  int status;
  {
    InfoAccess a(name, "rb+");
    if (a.status) return a.status;
    if (a.field(kInfoOffsetLeft) == 0) return QZCA_PIN_LOCKED;
    Secret salt(kSaltLength);
    unsigned char digest[32];
    Internal_PINReduction(oldPin, a.info.bytes + kInfoOffsetSalt, salt.data());
    sm3(salt.data(), kSaltLength, digest);
    if (CRYPTO_memcmp(digest, a.info.bytes + kInfoOffsetDigest, 32) != 0) {
      status = QZCA_PIN_WRONG;
    } else {
      status = Internal_PINExtension(newPin, salt.data(), a.info.bytes + kInfoOffsetSalt,
                                     a.info.bytes + kInfoOffsetDigest);
      a.setField(kInfoOffsetLeft, a.field(kInfoOffsetLimit));
      if (status == QZCA_OK) status = writeInfo(a.f, a.info);
    }
  }
  if (status == QZCA_PIN_WRONG) XQ_Skf_ModifyContainerStatus(name, kStatusWrongPin);
  return status;
}

int XQ_Skf_UnLockPIN(const char* name) { return XQ_Skf_ModifyContainerStatus(name, kStatusUnlock); }

int DoDataConfusion(const unsigned char* key, int keyLen, const unsigned char* data, int len,
                    unsigned char* out, int* outLen) {
  if (!key || keyLen < 0 || !data || len < 0 || !out || !outLen) return QZCA_INVALID_ARG;
  if (*outLen < static_cast<long long>(len) + kScrambleOverhead) return QZCA_BUFFER_SMALL;
  int positions[32];
  confusionPositions(key, keyLen, positions);
  RandomBytes(out, kScrambleCover);
  Secret dataKey(32);
  RandomBytes(dataKey.data(), 32);
  for (int i = 0; i < 32; ++i) out[positions[i]] = dataKey.bytes[i];
  int n = *outLen - kScrambleCover;
  const int r = AES_GCM_ENCRYPT(dataKey.data(), data, len, out + kScrambleCover, &n);
  if (r != 1) return QZCA_INVALID_ARG;
  *outLen = kScrambleCover + n;
  return QZCA_OK;
}

int UndoDataConfusion(const unsigned char* key, int keyLen, const unsigned char* in, int len,
                      unsigned char* out, int* outLen) {
  if (!key || keyLen < 0 || !in || len < kScrambleOverhead || !out || !outLen)
    return QZCA_INVALID_ARG;
  if (*outLen < len - kScrambleOverhead) return QZCA_BUFFER_SMALL;
  int positions[32];
  confusionPositions(key, keyLen, positions);
  Secret dataKey(32);
  for (int i = 0; i < 32; ++i) dataKey.bytes[i] = in[positions[i]];
  return AES_GCM_DECRYPT(dataKey.data(), in + kScrambleCover, len - kScrambleCover, out, outLen);
}

namespace {
void divHashes(const unsigned char* key, int keyLen, int blocks,
               std::vector<std::array<unsigned char, 32>>* out) {
  std::vector<unsigned char> seed(kScrambleConstant, kScrambleConstant + 32);
  seed.insert(seed.end(), key, key + keyLen);
  out->resize(static_cast<size_t>(blocks));
  if (blocks == 0) return;
  sm3(seed.data(), static_cast<int>(seed.size()), (*out)[0].data());
  for (int k = 1; k < blocks; ++k) sm3((*out)[k - 1].data(), 32, (*out)[k].data());
}
}  // namespace

int DoDataDiv(const unsigned char* key, int keyLen, const unsigned char* data, int len,
              unsigned char* out, int* outLen) {
  if (!key || keyLen < 0 || !data || len < 0 || !outLen) return QZCA_INVALID_ARG;
  const int blocks = (len + 31) / 32;
  const long long need = 192LL * blocks;
  const int cap = *outLen;
  *outLen = static_cast<int>(need);
  if (!out || cap < need) return QZCA_SCATTER_OUTPUT_SMALL;
  std::vector<std::array<unsigned char, 32>> h;
  divHashes(key, keyLen, blocks, &h);
  RandomBytes(out, static_cast<int>(need));
  for (int j = 0; j < len; ++j) {
    const int i = j / 32, col = j % 32;
    out[col + 32 * (6 * i + h[i][col] % 6)] = data[j];
  }
  return QZCA_OK;
}

int UndoDataDiv(const unsigned char* key, int keyLen, const unsigned char* in, int inLen,
                unsigned char* out, int dataLen) {
  if (!key || keyLen < 0 || !in || !out || dataLen < 0) return QZCA_INVALID_ARG;
  const int blocks = (dataLen + 31) / 32;
  if (inLen < 192LL * blocks) return QZCA_SCATTER_INPUT_SHORT;
  std::vector<std::array<unsigned char, 32>> h;
  divHashes(key, keyLen, blocks, &h);
  for (int j = 0; j < dataLen; ++j) {
    const int i = j / 32, col = j % 32;
    out[j] = in[col + 32 * (6 * i + h[i][col] % 6)];
  }
  return QZCA_OK;
}

int XQ_Skf_WriteFile(const char* name, const char* label, const unsigned char* data, int len) {
  char path[kStorePathCapacity];
  if (const int r = XQ_Skf_GetConfusionFileName(name, path)) return r;
  if (!data || len <= 0) return QZCA_INVALID_ARG;
  const auto* key = reinterpret_cast<const unsigned char*>(name);
  const int keyLen = static_cast<int>(std::strlen(name));

  unsigned char labelField[32] = {};
  if (label) std::strncpy(reinterpret_cast<char*>(labelField), label, sizeof labelField);
  unsigned char lengthField[4];
  putLe32(lengthField, static_cast<uint32_t>(len));
  unsigned char digest[32];
  unsigned int n = 0;
  EVP_Digest(data, static_cast<size_t>(len), digest, &n, EVP_sha256(), nullptr);
  std::vector<unsigned char> scrambled(static_cast<size_t>(len) + kScrambleOverhead);
  int scrambledLen = static_cast<int>(scrambled.size());
  if (const int r = DoDataConfusion(key, keyLen, data, len, scrambled.data(), &scrambledLen))
    return r;

  // Written beside the old file and renamed over it, so a failed write keeps the old one.
  const std::string temp = std::string(path) + ".new";
  ::unlink(temp.c_str());
  FILE* raw = nullptr;
  if (openForCreate(temp.c_str(), &raw) != 0) return QZCA_FILE_OPEN;
  bool ok;
  {
    File f(raw);
    ok = appendRecord(f.get(), kTagFileLabel, labelField, sizeof labelField) &&
         appendRecord(f.get(), kTagFileLength, lengthField, 4) &&
         appendRecord(f.get(), kTagFileDigest, digest, 32) &&
         appendRecord(f.get(), kTagFileData, scrambled.data(),
                      static_cast<uint32_t>(scrambledLen)) &&
         std::fflush(f.get()) == 0 && ::fsync(::fileno(f.get())) == 0;
  }
  if (!ok || ::rename(temp.c_str(), path) != 0) {
    ::unlink(temp.c_str());
    return QZCA_CONTAINER_APPEND;
  }
  return QZCA_OK;
}

int XQ_Skf_ReadFile(const char* name, char* label, unsigned char* out, int* len) {
  char path[kStorePathCapacity];
  if (const int r = XQ_Skf_GetConfusionFileName(name, path)) return r;
  if (!out || !len || *len <= 0) return QZCA_INVALID_ARG;
  File f(path, "rb");
  if (!f) return QZCA_FILE_OPEN;
  if (label) {
    unsigned char field[32] = {};
    int cap = sizeof field;
    if (const int r = Internal_SelectContainerInfo(f.get(), kTagFileLabel, field, &cap)) return r;
    std::memcpy(label, field, strnlen(reinterpret_cast<char*>(field), sizeof field));
  }
  unsigned char lengthField[4], digest[32];
  int cap = 4;
  if (const int r = Internal_SelectContainerInfo(f.get(), kTagFileLength, lengthField, &cap))
    return r;
  if (cap != 4) return QZCA_DIGEST_MISMATCH;
  const uint32_t stored = getLe32(lengthField);
  if (stored > static_cast<uint32_t>(*len)) return QZCA_BUFFER_SMALL;
  cap = 32;
  if (const int r = Internal_SelectContainerInfo(f.get(), kTagFileDigest, digest, &cap)) return r;
  if (cap != 32) return QZCA_DIGEST_MISMATCH;
  // The record scan bounded every length by the file's size.
  long offset = 0, end = 0;
  uint32_t scrambledLen = 0;
  if (findRecord(f.get(), kTagFileData, &offset, &scrambledLen, &end) != Scan::kFound)
    return QZCA_RECORD_MISSING;
  if (scrambledLen != stored + kScrambleOverhead) return QZCA_DIGEST_MISMATCH;
  std::vector<unsigned char> scrambled(scrambledLen);
  if (std::fseek(f.get(), offset, SEEK_SET) != 0 ||
      std::fread(scrambled.data(), 1, scrambledLen, f.get()) != scrambledLen)
    return QZCA_RECORD_MISSING;
  int plainLen = static_cast<int>(stored);
  const int r = UndoDataConfusion(reinterpret_cast<const unsigned char*>(name),
                                  static_cast<int>(std::strlen(name)), scrambled.data(),
                                  static_cast<int>(scrambledLen), out, &plainLen);
  unsigned char actual[32];
  unsigned int n = 0;
  EVP_Digest(out, stored, actual, &n, EVP_sha256(), nullptr);
  if (r != 1 || CRYPTO_memcmp(actual, digest, 32) != 0) {
    OPENSSL_cleanse(out, stored);
    return QZCA_DIGEST_MISMATCH;
  }
  *len = static_cast<int>(stored);
  return QZCA_OK;
}

int XQ_Skf_DeleteFile(const char* name) {
  char path[kStorePathCapacity];
  if (const int r = XQ_Skf_GetConfusionFileName(name, path)) return r;
  return removeIfPresent(path);
}

}  // namespace qzca

using namespace qzca;

extern "C" {

int XQ_Sof_ModifyUserPIN(const char* name, const char* oldPin, const char* newPin) {
  return XQ_Skf_ModifyUserPIN(name, oldPin, newPin);
}

int XQ_Sof_UnLockPIN(const char* name) { return XQ_Skf_UnLockPIN(name); }

int XQ_Sof_WriteFile(const char* name, const char* label, const unsigned char* data, int len) {
  return XQ_Skf_WriteFile(name, label, data, len);
}

int XQ_Sof_ReadFile(const char* name, char* label, unsigned char* out, int* len) {
  return XQ_Skf_ReadFile(name, label, out, len);
}

int XQ_Sof_DeleteFile(const char* name) { return XQ_Skf_DeleteFile(name); }

int XQ_WriteFile(const char* name, const unsigned char* data, int len) {
  return XQ_Skf_WriteFile(name, "externalFiles", data, len);
}

int XQ_ReadFile(const char* name, unsigned char* out, int* len) {
  return XQ_Skf_ReadFile(name, nullptr, out, len);
}

int XQ_DeleteFile(const char* name) { return XQ_Skf_DeleteFile(name); }

int XQ_ModifyUserPIN(const char* userId, const char* oldPin, const char* newPin) {
  if (!pGlobalInitFlag) return QZCA_NOT_INITIALISED;
  char container[kContainerNameCapacity];
  if (const int r = XQ_Skf_GetContainerName(userId, container)) return r;
  return XQ_Sof_ModifyUserPIN(container, oldPin, newPin);
}

int XQ_UnLockPIN(const char* userId) {
  if (!pGlobalInitFlag) return QZCA_NOT_INITIALISED;
  char container[kContainerNameCapacity];
  if (const int r = XQ_Skf_GetContainerName(userId, container)) return r;
  return XQ_Sof_UnLockPIN(container);
}

}  // extern "C"
