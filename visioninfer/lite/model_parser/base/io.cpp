/*
 * Implements the growable buffer and the file and memory streams beneath the model formats. Each
 * stream keeps a cursor that moves only after a whole transfer has succeeded, and it is mutable
 * because reading and writing are const operations. A null pointer is refused even for a transfer
 * of zero bytes.
 */
#include "visioninfer/lite/model_parser/base/io.h"

#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/core/place.h"

namespace varsok::lite::model_parser {
Buffer::Buffer() : storage_(std::make_unique<lite::Buffer>()) {}

Buffer::~Buffer() = default;

void Buffer::ResetLazy(uint64_t size) {
  if (!storage_) CheckFailed();
  // At least one byte is requested, so data() is usable even for an empty section.
  if (size == 0) size = 1;
  storage_->ResetLazy(TargetType::kHost, size);
  size_ = size;
}

void Buffer::CopyDataFrom(const Buffer& other) {
  if (!other.storage_ || !storage_) CheckFailed();
  const TargetType target = other.storage_->target();
  // Reallocates when the other buffer lives on a different target or when its bytes do not fit;
  // otherwise the storage is reused.
  if (storage_->target() != target || storage_->space() < other.size_) {
    storage_->ResetLazy(target, other.size_);
  }
  TargetCopy(target, storage_->data(), other.storage_->data(), other.size_);
}

void* Buffer::data() { return storage_->data(); }

const void* Buffer::data() const { return storage_->data(); }

uint64_t Buffer::capacity() const { return storage_->space(); }

std::string ByteReader::ReadToString(uint64_t size) const {
  std::string out(size, '\0');
  // An empty string still has a non-null data(), so a size of 0 passes the null check in Read.
  Read(out.data(), size);
  return out;
}

BinaryFileReader::BinaryFileReader(const std::string& path, uint64_t offset) {
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) CheckFailed();
  if (std::fseek(file_, 0, SEEK_END) != 0) {
    // A constructor that throws never reaches its destructor, so the file is closed by hand on
    // each failing path.
    std::fclose(file_);
    CheckFailed();
  }
  const long end = std::ftell(file_);
  // An offset equal to the file size is accepted and gives a reader of length 0.
  if (end < 0 || static_cast<uint64_t>(end) < offset ||
      std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
    std::fclose(file_);
    CheckFailed();
  }
  length_ = static_cast<uint64_t>(end) - offset;
}

BinaryFileReader::~BinaryFileReader() { std::fclose(file_); }

void BinaryFileReader::Read(void* dst, uint64_t size) const {
  if (!dst) CheckFailed();
  if (size == 0) return;
  if (std::fread(dst, 1, size, file_) != size) CheckFailed();
  cursor_ += size;
}

StringBufferReader::StringBufferReader(const std::string& source)
    : source_(source), data_(source.data()), length_(source.size()) {
  if (!data_) CheckFailed();
}

void StringBufferReader::Read(void* dst, uint64_t size) const {
  if (!dst) CheckFailed();
  // A model that claims more bytes than it holds must not read past its end.
  if (size > length_ - cursor_) CheckFailed();
  // The check above subtracts instead of adding, because cursor_ + size could wrap for a huge
  // size. cursor_ never passes length_, so the difference cannot wrap.
  TargetWrapperHost::MemcpySync(dst, data_ + cursor_, size, IoDirection::HostToHost);
  cursor_ += size;
}

BinaryFileWriter::BinaryFileWriter(const std::string& path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) CheckFailed();
}

BinaryFileWriter::~BinaryFileWriter() { std::fclose(file_); }

void BinaryFileWriter::Write(const void* src, uint64_t size) const {
  if (!src) CheckFailed();
  if (size == 0) return;
  if (std::fwrite(src, 1, size, file_) != size) CheckFailed();
  cursor_ += size;
}

uint64_t BinaryFileWriter::Align(uint64_t alignment) const {
  // Negating the cursor and masking gives the distance to the next multiple: at 26 with alignment
  // 8 it is 6, at 32 it is 0. The mask works only for powers of two.
  const uint64_t pad = (0 - cursor_) & (alignment - 1);
  const char zero = 0;
  for (uint64_t i = 0; i < pad; ++i) Write(&zero, 1);
  return pad;
}

}  // namespace varsok::lite::model_parser
