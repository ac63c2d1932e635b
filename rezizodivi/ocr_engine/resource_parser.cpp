#include "rezizodivi/ocr_engine/resource_parser.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "rezizodivi/ocr_engine/util/ocr_log.h"
#include "rezizodivi/ocr_engine/util/ocr_memory.h"

namespace ocr_engine {
namespace {

constexpr char kVerifyTag[] = "verify-resource";
constexpr size_t kVerifyTagLength = sizeof kVerifyTag - 1;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// A decimal word read as a signed 32-bit value: white space, a sign, digits, and nothing after
// the first other character; values beyond the range saturate (and then fail the bounds check).
int readInt32(const char* word) {
  const long long v = std::strtoll(word, nullptr, 10);
  return v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
}

// The size of an open file, or -1.
long fileSize(FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return -1;
  return size;
}

bool readAt(FILE* f, long offset, char* out, long n) {
  return std::fseek(f, offset, SEEK_SET) == 0 && std::fread(out, 1, size_t(n), f) == size_t(n);
}

// Whether a buffer of n bytes and its terminating zero can come from the 32-bit allocator.
bool allocatable(long long n) { return n >= 0 && n < (long long)UINT_MAX; }

}  // namespace

PkgResourceParser::~PkgResourceParser() { clear(); }

void PkgResourceParser::clear() {
  if (owns_buffer_) ocr_free(buffer_);
  buffer_ = nullptr;
  owns_buffer_ = true;
  total_length_ = 0;
  file_length_ = 0;
  entry_count_ = 0;
  tags_.clear();
  offsets_.clear();
  lengths_.clear();
}

int PkgResourceParser::parse_buff(const char* data, long length, int offset_base) {
  if (data == nullptr || length < kHeaderSize) {
    OCR_LOGE("[OCR][ERROR][%s:193]parse_buff error, bufflen error %ld", length);
    return -1;
  }
  if (std::memcmp(data, kVerifyTag, kVerifyTagLength) != 0) {
    OCR_LOGE("[OCR][ERROR][%s:200]parse_buff error, header is not valid");
    return -1;
  }
  entry_count_ = 0;
  tags_.clear();
  offsets_.clear();
  lengths_.clear();
  for (int slot = 0; slot < kSlots; ++slot) {
    // Each slot is read within its own 100 bytes, also when a writer left no zero in it.
    char line[kSlotSize + 1];
    std::memcpy(line, data + slot * kSlotSize, kSlotSize);
    line[kSlotSize] = 0;
    if (line[0] == 0) break;
    char tag[kSlotSize + 1], offset[kSlotSize + 1], size[kSlotSize + 1];
    if (std::sscanf(line, "%100s %100s %100s", tag, offset, size) != 3) break;
    const long long base = (long long)readInt32(offset) + offset_base;
    tags_.emplace_back(tag);
    offsets_.push_back(base > INT_MAX ? INT_MAX : base < INT_MIN ? INT_MIN : int(base));
    lengths_.push_back(readInt32(size));
    ++entry_count_;
    if (tags_.back() == kVerifyTag && lengths_.back() != length) {
      OCR_LOGE("[OCR][ERROR][%s:226][VERIFY_RESOURCE] ERROR [%d vs %ld]", lengths_.back(), length);
      return -1;
    }
  }
  return check();
}

int PkgResourceParser::check() {
  if (buffer_ == nullptr || entry_count_ == 0) return -1;
  const long limit = total_length_ > file_length_ ? total_length_ : file_length_;
  for (int i = 0; i < entry_count_; ++i) {
    // In 64 bits: an offset and a length near the 32-bit limit must not wrap into range.
    const long long end = (long long)offsets_[size_t(i)] + lengths_[size_t(i)];
    if (offsets_[size_t(i)] < 0 || lengths_[size_t(i)] < 0 || end > limit) {
      OCR_LOGF("[OCR][FATAL][%s:268]parse_buff error, bufflen error %d %d vs %ld", offsets_[size_t(i)],
               lengths_[size_t(i)], limit);
      return -1;
    }
  }
  return 0;
}

int PkgResourceParser::init(const char* path) {
  if (buffer_ != nullptr || path == nullptr) return -1;
  clear();
  File file(std::fopen(path, "rb"));
  if (!file) {
    OCR_LOGE("[OCR][ERROR][%s:89]Resource File open fail, %s", path);
    return -1;
  }
  const long size = fileSize(file.get());
  if (size < 0 || !allocatable(size + 1LL)) {
    OCR_LOGE("[OCR][ERROR][%s:95]Resource File size unusable, %s %ld", path, size);
    return -1;
  }
  buffer_ = static_cast<char*>(ocr_malloc(unsigned(size + 1)));
  if (buffer_ == nullptr) {
    OCR_LOGE("[OCR][ERROR][%s:98]Resource File buffer alloc fail, %s %ld", path, size);
    return -1;
  }
  total_length_ = size;
  if (!readAt(file.get(), 0, buffer_, size)) {
    OCR_LOGE("[OCR][ERROR][%s:102]Resource File read fail, %s", path);
    clear();
    return -1;
  }
  // A text entry at the very end reads as terminated.
  buffer_[size] = 0;
  if (parse_buff(buffer_, size, 0) == 0) return 0;
  clear();
  return -1;
}

int PkgResourceParser::init(const unsigned char* data, unsigned long size) {
  if (buffer_ != nullptr || data == nullptr || size == 0) return -1;
  clear();
  if (size > (unsigned long)LONG_MAX) return -1;
  buffer_ = const_cast<char*>(reinterpret_cast<const char*>(data));
  owns_buffer_ = false;
  total_length_ = long(size);
  if (parse_buff(buffer_, long(size), 0) == 0) return 0;
  clear();
  return -1;
}

int PkgResourceParser::init(const char* path, int& model_offset) {
  if (buffer_ != nullptr || path == nullptr) return -1;
  clear();
  File file(std::fopen(path, "rb"));
  if (!file) {
    OCR_LOGE("[OCR][ERROR][%s:116]Resource File open fail, %s", path);
    return -1;
  }
  const long size = fileSize(file.get());
  if (size < kHeaderSize) {
    OCR_LOGE("[OCR][ERROR][%s:193]parse_buff error, bufflen error %ld", size);
    return -1;
  }
  total_length_ = kHeaderSize;
  file_length_ = size;
  buffer_ = static_cast<char*>(ocr_malloc(unsigned(kHeaderSize + 1)));
  if (buffer_ == nullptr || !readAt(file.get(), 0, buffer_, kHeaderSize)) {
    OCR_LOGE("[OCR][ERROR][%s:120]Resource File read fail, %s", path);
    clear();
    return -1;
  }
  buffer_[kHeaderSize] = 0;
  // The verification entry carries the whole file's length, as every writer sets it, and the
  // entries are measured against the file.
  if (parse_buff(buffer_, size, 0) != 0) {
    clear();
    return -1;
  }
  if (entry_count_ < 2) {
    OCR_LOGE("[OCR][ERROR][%s:125]Resource File holds no entry besides the verification, %s", path);
    clear();
    return -1;
  }
  ocr_free(buffer_);
  buffer_ = nullptr;

  long long total = offsets_[1];
  for (int i = 1; i < entry_count_; ++i)
    if (tags_[size_t(i)] != "ocr_model") total += lengths_[size_t(i)];
  if (!allocatable(total + 1)) {
    OCR_LOGE("[OCR][ERROR][%s:95]Resource File size unusable, %s %lld", path, total);
    clear();
    return -1;
  }
  buffer_ = static_cast<char*>(ocr_malloc(unsigned(total + 1)));
  if (buffer_ == nullptr || !readAt(file.get(), 0, buffer_, offsets_[1])) {
    OCR_LOGE("[OCR][ERROR][%s:120]Resource File read fail, %s", path);
    clear();
    return -1;
  }
  buffer_[total] = 0;
  total_length_ = long(total);
  int model = -1;
  long at = offsets_[1];
  for (int i = 1; i < entry_count_; ++i) {
    if (tags_[size_t(i)] == "ocr_model") {
      if (model < 0) model = offsets_[size_t(i)];
      continue;
    }
    if (!readAt(file.get(), offsets_[size_t(i)], buffer_ + at, lengths_[size_t(i)])) {
      OCR_LOGE("[OCR][ERROR][%s:120]Resource File read fail, %s", path);
      clear();
      return -1;
    }
    // Where the data now lies, also when the file's areas were not back to back.
    offsets_[size_t(i)] = int(at);
    at += lengths_[size_t(i)];
  }
  model_offset = model;
  return 0;
}

int PkgResourceParser::find(const char* tag) const {
  if (buffer_ == nullptr || tag == nullptr || entry_count_ == 0) return -1;
  for (int i = 0; i < entry_count_; ++i)
    if (std::strncmp(tags_[size_t(i)].c_str(), tag, kSlotSize) == 0) return i;
  return -1;
}

const char* PkgResourceParser::get_buff_by_tag(const char* tag, long& length) {
  const int i = find(tag);
  if (i < 0) return nullptr;
  // The model that the model-apart read left in the file is not in the buffer.
  if ((long long)offsets_[size_t(i)] + lengths_[size_t(i)] > total_length_) return nullptr;
  length = lengths_[size_t(i)];
  return buffer_ + offsets_[size_t(i)];
}

bool PkgResourceParser::is_exist_tag(const char* tag) { return find(tag) >= 0; }

int PkgResourceParser::get_verify_var(char* version) {
  if (version == nullptr) return 0;
  long length = 0;
  const char* entry = get_buff_by_tag(kVerifyTag, length);
  if (entry == nullptr) return -1;
  // At most one slot's line, and never past the package: the version word then fits the
  // caller's 100 bytes with its zero.
  const long room = total_length_ - (entry - buffer_);
  const size_t n = size_t(room < kSlotSize - 1 ? room : kSlotSize - 1);
  char line[kSlotSize + 1];
  std::memcpy(line, entry, n);
  line[n] = 0;
  char words[4][kSlotSize + 1];
  if (std::sscanf(line, "%100s %100s %100s %100s", words[0], words[1], words[2], words[3]) < 4) {
    OCR_LOGE("[OCR][ERROR][%s:253]Resource version not available");
    return 0;
  }
  std::memcpy(version, words[3], std::strlen(words[3]) + 1);
  return 0;
}

ResourceParser* ResourceParserFactory::create_resource_parser() { return new PkgResourceParser(); }

}  // namespace ocr_engine
