#include "security/device/skf/skf_store.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "security/crypto/symm_cipher.h"
#include "security/device/skf/exported_call.h"
#include "security/device/skf/qzca.h"
#include "security/device/skf/sdk_state.h"
#include "security/device/skf/skf_cert_files.h"
#include "security/device/skf/skf_pin.h"
#include "security/device/skf/skf_util.h"

namespace qzca {

namespace {

using Bytes = std::vector<unsigned char>;

// Fixed for every store this library writes: files of other builds must open.
constexpr char kScrambleConstant[] = "5f1c0e8a9b3d47a2c6e0f4b18d27a93e";
static_assert(sizeof kScrambleConstant == 33);


uint32_t getLe32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void putLe32(unsigned char* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

void appendRecord(Bytes* out, uint32_t tag, const unsigned char* data, size_t len) {
  unsigned char head[8];
  putLe32(head, tag);
  putLe32(head + 4, static_cast<uint32_t>(len));
  out->insert(out->end(), head, head + 8);
  out->insert(out->end(), data, data + len);
}

struct Span {
  uint32_t tag;
  size_t offset;  // of the value
  uint32_t length;
};

// Every record of data; false when one overruns it, so no length from a file
// is trusted. The records before the one that overruns are kept in out: a
// scan from the start finds them before it reaches the damage.
bool scanRecords(const unsigned char* data, size_t size, std::vector<Span>* out) {
  out->clear();
  size_t pos = 0;
  while (pos < size) {
    if (size - pos < 8) return false;
    const uint32_t tag = getLe32(data + pos), len = getLe32(data + pos + 4);
    if (len > size - pos - 8) return false;
    out->push_back({tag, pos + 8, len});
    pos += 8 + static_cast<size_t>(len);
  }
  return true;
}

const Span* firstOf(const std::vector<Span>& spans, uint32_t tag) {
  for (const Span& s : spans)
    if (s.tag == tag) return &s;
  return nullptr;
}

// The whole of an open file: QZCA_OK, `unreadable` when it cannot be read, or `unheld` when
// memory cannot hold it (a file this machine cannot hold cannot be opened).
int readAll(FILE* f, Bytes* out, int unreadable, int unheld) {
  if (std::fseek(f, 0, SEEK_END) != 0) return unreadable;
  const long size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return unreadable;
  try {
    out->resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return unheld;
  }
  return std::fread(out->data(), 1, out->size(), f) == out->size() ? QZCA_OK : unreadable;
}

// A record of length 0 copies nothing and leaves the capacity as it was.
int copyValue(const unsigned char* value, uint32_t len, unsigned char* out, int* cap) {
  if (len == 0) return QZCA_OK;
  if (!cap || *cap < 0 || static_cast<uint32_t>(*cap) < len) return QZCA_BUFFER_SMALL;
  std::memcpy(out, value, len);
  *cap = static_cast<int>(len);
  return QZCA_OK;
}

void syncFolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  // The rename is done either way; a folder that cannot be synced only makes
  // it less certain to survive a power cut.
  ::fsync(fd);
  ::close(fd);
}

// The name a new content of path is written under before it replaces path.
std::string stagedName(const char* path) { return std::string(path) + ".new"; }

// data written beside path under its staged name (O_EXCL, owner-only: the
// files carry what a PIN guess is checked against) and synced. A name a killed
// writer left is removed first.
int stageFile(const char* path, const Bytes& data) {
  const std::string temp = stagedName(path);
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return QZCA_FILE_OPEN;
  bool ok = true;
  for (size_t done = 0; ok && done < data.size();) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (!ok) {
    ::unlink(temp.c_str());
    return QZCA_CONTAINER_APPEND;
  }
  return QZCA_OK;
}

// The staged content renamed over path and the folder synced; on failure
// the staged file goes and path stays as it was.
int commitFile(const char* path) {
  const std::string temp = stagedName(path);
  if (::rename(temp.c_str(), path) != 0) {
    ::unlink(temp.c_str());
    return QZCA_CONTAINER_APPEND;
  }
  syncFolderOf(path);
  return QZCA_OK;
}

// data as the whole content of path, so that a crash leaves the old content
// or the new one.
int replaceFile(const char* path, const Bytes& data) {
  if (const int r = stageFile(path, data)) return r;
  return commitFile(path);
}

bool pinUsable(const char* pin) { return pin && std::strlen(pin) >= kPinMinLength; }

// Column i of the 192-byte cover lands in row (h[i] mod 6).
void confusionPositions(const unsigned char* key, int keyLen, int positions[32]) {
  std::vector<unsigned char> seed(kScrambleConstant, kScrambleConstant + 32);
  seed.insert(seed.end(), key, key + keyLen);
  unsigned char h[32];
  sm3(seed.data(), static_cast<int>(seed.size()), h);
  OPENSSL_cleanse(seed.data(), seed.size());
  for (int i = 0; i < 32; ++i) positions[i] = (h[i] % 6) * 32 + i;
}

int removeIfPresent(const char* path) {
  struct stat st;
  if (::stat(path, &st) != 0) return QZCA_OK;
  return ::remove(path) == 0 ? QZCA_OK : static_cast<int>(QZCA_FAIL_MINUS_ONE);
}


}  // namespace

void Internal_GetConfusionName(const char* text, char out[kConfusionNameLength + 1]) {
  unsigned char digest[20];
  unsigned int n = 0;
  EVP_Digest(text, std::strlen(text), digest, &n, EVP_sha1(), nullptr);
  int len = kConfusionNameLength + 1;
  base64_encode(digest, 20, out, &len);
  for (int i = 0; i < kConfusionNameLength; ++i) {
    if (out[i] == '+')
      out[i] = 't';
    else if (out[i] == '/')
      out[i] = 'a';
    else if (out[i] == '=')
      out[i] = 'b';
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
  Bytes file;
  std::vector<Span> spans;
  if (const int r = readAll(f, &file, QZCA_RECORD_MISSING, QZCA_CONTAINER_OPEN))
    return r;
  scanRecords(file.data(), file.size(), &spans);
  const Span* s = firstOf(spans, tag);
  if (!s) return QZCA_RECORD_MISSING;
  return copyValue(file.data() + s->offset, s->length, out, cap);
}

int Internal_InsertOrUpdateContainerInfo(FILE* f, uint32_t tag, const unsigned char* data,
                                         int len) {
  if (!f) return QZCA_CONTAINER_OPEN;
  if (!data || len <= 0) return QZCA_INVALID_ARG;
  Bytes file;
  std::vector<Span> spans;
  if (const int r = readAll(f, &file, QZCA_CONTAINER_APPEND, QZCA_CONTAINER_OPEN))
    return r;
  const bool whole = scanRecords(file.data(), file.size(), &spans);
  const Span* s = firstOf(spans, tag);
  // Appended behind a record that overruns the file, the new one could not
  // be read back.
  if (!s && !whole) return QZCA_CONTAINER_APPEND;
  if (s && s->length != static_cast<uint32_t>(len)) return QZCA_OK;
  Bytes write;
  if (s)
    write.assign(data, data + len);
  else
    appendRecord(&write, tag, data, static_cast<size_t>(len));
  if (std::fseek(f, s ? static_cast<long>(s->offset) : 0, s ? SEEK_SET : SEEK_END) != 0 ||
      std::fwrite(write.data(), 1, write.size(), f) != write.size() || std::fflush(f) != 0)
    return QZCA_CONTAINER_APPEND;
  return QZCA_OK;
}

int Container::load(const char* name) {
  records_.clear();
  char path[kStorePathCapacity];
  if (const int r = Internal_GetConfusionContainerName(name, path)) return r;
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "rb"), std::fclose);
  if (!f) return QZCA_CONTAINER_OPEN;
  Bytes file;
  if (const int r =
          readAll(f.get(), &file, QZCA_RECORD_MISSING, QZCA_CONTAINER_OPEN))
    return r;
  return parse(file.data(), file.size());
}

int Container::parse(const unsigned char* data, size_t size) {
  records_.clear();
  std::vector<Span> spans;
  if (size == 0 || !scanRecords(data, size, &spans))
    return QZCA_RECORD_MISSING;
  for (const Span& s : spans)
    records_.emplace_back(s.tag, Bytes(data + s.offset, data + s.offset + s.length));
  return QZCA_OK;
}

const std::vector<unsigned char>* Container::find(uint32_t tag) const {
  for (const auto& [t, value] : records_)
    if (t == tag) return &value;
  return nullptr;
}

void Container::set(uint32_t tag, std::vector<unsigned char> value) {
  for (auto& [t, v] : records_)
    if (t == tag) {
      v = std::move(value);
      return;
    }
  records_.emplace_back(tag, std::move(value));
}

void Container::erase(uint32_t tag) {
  for (auto it = records_.begin(); it != records_.end();)
    it = it->first == tag ? records_.erase(it) : it + 1;
}

std::vector<unsigned char> Container::bytes() const {
  Bytes out;
  for (const auto& [tag, value] : records_) appendRecord(&out, tag, value.data(), value.size());
  return out;
}

int Container::save(const char* name) const {
  char path[kStorePathCapacity];
  if (const int r = Internal_GetConfusionContainerName(name, path)) return r;
  return replaceFile(path, bytes()) == QZCA_OK ? QZCA_OK : QZCA_CONTAINER_APPEND;
}

uint32_t InfoRecord::field(int offset) const { return getLe32(bytes + offset); }
void InfoRecord::setField(int offset, uint32_t v) { putLe32(bytes + offset, v); }

int readInfo(const Container& c, InfoRecord* info) {
  const Bytes* v = c.find(kTagInfo);
  // Its fields are its first 84 bytes, whatever follows them. A shorter record would have its
  // later fields read, and written in place, past its end.
  if (!v || v->size() < kInfoRecordLength) return QZCA_RECORD_MISSING;
  std::memcpy(info->bytes, v->data(), kInfoRecordLength);
  return QZCA_OK;
}

void writeInfo(Container* c, const InfoRecord& info) {
  // The fields are written in place: what a longer record holds after them stays.
  Bytes value(info.bytes, info.bytes + kInfoRecordLength);
  if (const Bytes* v = c->find(kTagInfo); v && v->size() > kInfoRecordLength)
    value.insert(value.end(), v->begin() + kInfoRecordLength, v->end());
  c->set(kTagInfo, std::move(value));
}

int Internal_NewContainer(const char* pin, unsigned char origin, unsigned char alg, uint32_t bits,
                          unsigned char byte6, Container* c, unsigned char salt[kSaltLength]) {
  if (!pinUsable(pin)) return QZCA_PIN_INVALID;
  *c = Container();
  static const char mark[] = "FFFFFFFFFFFFFFFFFFFFFF";
  c->set(kTagContainerMark, reinterpret_cast<const unsigned char*>(mark), 22);
  InfoRecord info;
  info.bytes[InfoRecord::kOrigin] = origin;
  info.bytes[InfoRecord::kAlg] = alg;
  info.setField(InfoRecord::kBits, bits);
  info.bytes[InfoRecord::kByte6] = byte6;
  info.bytes[InfoRecord::kState] = 9;
  info.setField(InfoRecord::kLimit, kPinRetryLimit);
  info.setField(InfoRecord::kLeft, kPinRetryLimit);
  writeInfo(c, info);
  RandomBytes(salt, kSaltLength);
  return Internal_WrapSalt(c, pin, salt);
}

int XQ_Skf_CreateContainer(const char* name, const char* pin) {
  char path[kStorePathCapacity];
  if (const int r = Internal_GetConfusionContainerName(name, path)) return r;
  if (!pinUsable(pin)) return QZCA_PIN_INVALID;
  struct stat st;
  if (::stat(path, &st) == 0) return QZCA_CONTAINER_EXISTS;
  Container c;
  SecretBytes salt(kSaltLength);
  if (const int r = Internal_NewContainer(pin, 2, kContainerAlgNone, 0, 6, &c, salt.data()))
    return r;
  return replaceFile(path, c.bytes()) == QZCA_OK ? QZCA_OK : QZCA_CONTAINER_OPEN;
}

int XQ_Skf_DeleteContainer(const char* name) {
  char path[kStorePathCapacity];
  if (const int r = Internal_GetConfusionContainerName(name, path)) return r;
  return removeIfPresent(path);
}

int Internal_DeleteContainer(const char* name) {
  if (name && *name) {
    XQ_Skf_DeleteFile(Internal_DataFileName(name, ".CERT1").c_str());
    XQ_Skf_DeleteFile(Internal_DataFileName(name, ".CERT2").c_str());
  }
  return XQ_Skf_DeleteContainer(name);
}

namespace {
int loadInfo(const char* name, Container* c, InfoRecord* info) {
  if (const int r = c->load(name)) return r;
  return readInfo(*c, info);
}
}  // namespace

int XQ_Skf_GetAlgorithmInfo(const char* name, unsigned char* alg, uint32_t* bits) {
  if (!alg || !bits) return QZCA_INVALID_ARG;
  Container c;
  InfoRecord info;
  if (const int r = loadInfo(name, &c, &info)) return r;
  *alg = info.bytes[InfoRecord::kAlg];
  *bits = info.field(InfoRecord::kBits);
  return QZCA_OK;
}

int XQ_Skf_GetUserPINInfo(const char* name, uint32_t* limit, uint32_t* left) {
  if (!limit || !left) return QZCA_INVALID_ARG;
  Container c;
  InfoRecord info;
  if (const int r = loadInfo(name, &c, &info)) return r;
  *limit = info.field(InfoRecord::kLimit);
  *left = info.field(InfoRecord::kLeft);
  return QZCA_OK;
}

int XQ_Skf_GetContainerStatus(const char* name, int* flag, int* locked, uint32_t* counter) {
  if (!flag || !locked || !counter) return QZCA_INVALID_ARG;
  Container c;
  InfoRecord info;
  if (const int r = loadInfo(name, &c, &info)) return r;
  *flag = info.bytes[InfoRecord::kState] == 8;
  *locked = info.field(InfoRecord::kLeft) == 0;
  *counter = info.field(InfoRecord::kCounter);
  return QZCA_OK;
}

void Internal_ApplyContainerStatus(InfoRecord* info, int code) {
  if (code == kStatusUnlock) {
    info->setField(InfoRecord::kLeft, info->field(InfoRecord::kLimit));
  } else if (code == kStatusWrongPin) {
    const uint32_t left = info->field(InfoRecord::kLeft);
    info->setField(InfoRecord::kLeft, left > 0 ? left - 1 : 0);
  } else {
    info->setField(InfoRecord::kCounter, info->field(InfoRecord::kCounter) + 1);
  }
}

int XQ_Skf_ModifyContainerStatus(const char* name, int code) {
  Container c;
  InfoRecord info;
  if (const int r = loadInfo(name, &c, &info)) return r;
  Internal_ApplyContainerStatus(&info, code);
  writeInfo(&c, info);
  return c.save(name);
}

int DoDataConfusion(const unsigned char* key, int keyLen, const unsigned char* data, int len,
                    unsigned char* out, int* outLen) {
  if (!key || keyLen < 0 || !data || len < 0 || !out || !outLen) return QZCA_INVALID_ARG;
  if (*outLen < static_cast<long long>(len) + kScrambleOverhead) return QZCA_BUFFER_SMALL;
  int positions[32];
  confusionPositions(key, keyLen, positions);
  RandomBytes(out, kScrambleCover);
  SecretBytes dataKey(32);
  RandomBytes(dataKey.data(), 32);
  for (int i = 0; i < 32; ++i) out[positions[i]] = dataKey.data()[i];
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
  SecretBytes dataKey(32);
  for (int i = 0; i < 32; ++i) dataKey.data()[i] = in[positions[i]];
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

std::vector<unsigned char> scrambleUnderSalt(const unsigned char salt[kSaltLength],
                                             const unsigned char* data, int len) {
  Bytes out(static_cast<size_t>(len) + kScrambleOverhead);
  int n = static_cast<int>(out.size());
  if (DoDataConfusion(salt, kSaltLength, data, len, out.data(), &n) != QZCA_OK) return {};
  out.resize(static_cast<size_t>(n));
  return out;
}

int unscrambleUnderSalt(const unsigned char salt[kSaltLength],
                        const std::vector<unsigned char>& stored, int plainLen,
                        SecretBytes* plain) {
  if (plainLen < 0 || stored.size() != static_cast<size_t>(plainLen) + kScrambleOverhead)
    return QZCA_RECORD_MISSING;
  *plain = SecretBytes(static_cast<size_t>(plainLen));
  int n = plainLen;
  if (UndoDataConfusion(salt, kSaltLength, stored.data(), static_cast<int>(stored.size()),
                        plain->data(), &n) != 1 ||
      n != plainLen)
    return QZCA_DIGEST_MISMATCH;
  return QZCA_OK;
}

void sha256Of(const std::vector<unsigned char>& a, const std::vector<unsigned char>* b,
              unsigned char out[32]) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned int n = 0;
  EVP_DigestInit_ex(ctx, EVP_sha256(), nullptr);
  EVP_DigestUpdate(ctx, a.data(), a.size());
  if (b) EVP_DigestUpdate(ctx, b->data(), b->size());
  EVP_DigestFinal_ex(ctx, out, &n);
  EVP_MD_CTX_free(ctx);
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
  Bytes scrambled(static_cast<size_t>(len) + kScrambleOverhead);
  int scrambledLen = static_cast<int>(scrambled.size());
  if (const int r = DoDataConfusion(key, keyLen, data, len, scrambled.data(), &scrambledLen))
    return r;
  Bytes file;
  appendRecord(&file, kTagFileLabel, labelField, sizeof labelField);
  appendRecord(&file, kTagFileLength, lengthField, 4);
  appendRecord(&file, kTagFileDigest, digest, 32);
  appendRecord(&file, kTagFileData, scrambled.data(), static_cast<size_t>(scrambledLen));
  // A failed write keeps the old file.
  return replaceFile(path, file);
}

int XQ_Skf_ReadFile(const char* name, char* label, unsigned char* out, int* len) {
  char path[kStorePathCapacity];
  if (const int r = XQ_Skf_GetConfusionFileName(name, path)) return r;
  if (!out || !len || *len <= 0) return QZCA_INVALID_ARG;
  Bytes file;
  {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path, "rb"), std::fclose);
    if (!f) return QZCA_FILE_OPEN;
    if (const int r = readAll(f.get(), &file, QZCA_RECORD_MISSING, QZCA_FILE_OPEN))
      return r;
  }
  std::vector<Span> spans;
  scanRecords(file.data(), file.size(), &spans);
  const Span* labelRec = firstOf(spans, kTagFileLabel);
  const Span* lengthRec = firstOf(spans, kTagFileLength);
  const Span* digestRec = firstOf(spans, kTagFileDigest);
  const Span* dataRec = firstOf(spans, kTagFileData);
  if (!labelRec || !lengthRec || !digestRec || !dataRec) return QZCA_RECORD_MISSING;
  // Too short to hold the 32-bit length.
  if (lengthRec->length < 4) return QZCA_DIGEST_MISMATCH;
  if (label) {
    // The caller's label buffer holds the 32 characters of the format: a longer record is cut.
    const auto* field = reinterpret_cast<const char*>(file.data() + labelRec->offset);
    std::memcpy(label, field, strnlen(field, std::min<uint32_t>(labelRec->length, 32)));
  }
  const uint32_t stored = getLe32(file.data() + lengthRec->offset);
  if (stored > static_cast<uint32_t>(*len)) return QZCA_BUFFER_SMALL;
  // The stored length is handed back whether or not the data then passes its digest.
  *len = static_cast<int>(stored);
  // The unscramble's own result is not looked at: damage anywhere shows in the digest of what
  // out then holds, and out keeps it.
  int plainLen = static_cast<int>(stored);
  UndoDataConfusion(reinterpret_cast<const unsigned char*>(name),
                    static_cast<int>(std::strlen(name)), file.data() + dataRec->offset,
                    static_cast<int>(dataRec->length), out, &plainLen);
  unsigned char actual[32];
  unsigned int n = 0;
  EVP_Digest(out, stored, actual, &n, EVP_sha256(), nullptr);
  // A digest record shorter than a digest would be compared past its end.
  if (digestRec->length < 32 || CRYPTO_memcmp(actual, file.data() + digestRec->offset, 32) != 0)
    return QZCA_DIGEST_MISMATCH;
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

int XQ_Sof_WriteFile(const char* name, const char* label, const unsigned char* data, int len) {
  return exportedCall([&]() -> int { return XQ_Skf_WriteFile(name, label, data, len); });
}

int XQ_Sof_ReadFile(const char* name, char* label, unsigned char* out, int* len) {
  return exportedCall([&]() -> int { return XQ_Skf_ReadFile(name, label, out, len); });
}

int XQ_Sof_DeleteFile(const char* name) {
  return exportedCall([&]() -> int { return XQ_Skf_DeleteFile(name); });
}

int XQ_WriteFile(const char* name, const unsigned char* data, int len) {
  return exportedCall([&]() -> int { return XQ_Skf_WriteFile(name, "externalFiles", data, len); });
}

int XQ_ReadFile(const char* name, unsigned char* out, int* len) {
  return exportedCall([&]() -> int { return XQ_Skf_ReadFile(name, nullptr, out, len); });
}

int XQ_DeleteFile(const char* name) {
  return exportedCall([&]() -> int { return XQ_Skf_DeleteFile(name); });
}

}  // extern "C"
