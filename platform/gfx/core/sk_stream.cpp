/*
 * Implements reading from memory and writing to a growing buffer or a C file. The text helpers
 * format into a temporary and hand the bytes to the virtual write(), so they serve both sinks and
 * return its result.
 */
#include "platform/gfx/core/sk_stream.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>

SkMemoryStream::SkMemoryStream(const void* data, size_t length, bool)
    : data_(SkData::MakeWithCopy(data, length)) {}

std::unique_ptr<SkMemoryStream> SkMemoryStream::MakeCopy(const void* data, size_t length) {
  return std::make_unique<SkMemoryStream>(data, length, true);
}

std::unique_ptr<SkMemoryStream> SkMemoryStream::Make(sk_sp<SkData> data) {
  return std::make_unique<SkMemoryStream>(std::move(data));
}

size_t SkMemoryStream::read(void* buffer, size_t size) {
  // Clamps the request to what is left: with 5 bytes and offset 3, asking for 10 gives 2, and at
  // the end it gives 0.
  size_t n = std::min(size, data_->size() - std::min(offset_, data_->size()));
  if (buffer && n) std::memcpy(buffer, data_->bytes() + offset_, n);
  offset_ += n;
  return n;
}

bool SkWStream::writeText(const char text[]) { return write(text, std::strlen(text)); }

bool SkWStream::writeDecAsText(int32_t v) {
  std::string s = std::to_string(v);
  return write(s.data(), s.size());
}

bool SkWStream::writeScalarAsText(float v) {
  char buf[32];
  // Gives the shortest text that reads back as the same float, with no NUL, so the length comes
  // from r.ptr.
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return write(buf, size_t(r.ptr - buf));
}

bool SkDynamicMemoryWStream::write(const void* buffer, size_t size) {
  const auto* p = static_cast<const uint8_t*>(buffer);
  bytes_.insert(bytes_.end(), p, p + size);
  return true;
}

sk_sp<SkData> SkDynamicMemoryWStream::detachAsData() {
  auto data = SkData::MakeWithCopy(bytes_.data(), bytes_.size());
  bytes_.clear();
  return data;
}

void SkDynamicMemoryWStream::copyTo(void* dst) const {
  if (!bytes_.empty()) std::memcpy(dst, bytes_.data(), bytes_.size());
}

SkFILEWStream::SkFILEWStream(const char path[]) : file_(path ? std::fopen(path, "wb") : nullptr) {}

SkFILEWStream::~SkFILEWStream() {
  if (file_) std::fclose(file_);
}

bool SkFILEWStream::write(const void* buffer, size_t size) {
  if (!file_) return false;
  if (std::fwrite(buffer, 1, size, file_) != size) return false;
  written_ += size;
  return true;
}

void SkFILEWStream::flush() {
  if (file_) std::fflush(file_);
}

bool SkFILEWStream::fsync() {
  if (!file_) return false;
  bool ok = std::fflush(file_) == 0;
  // fclose stands before ok so that the file is closed even when the flush failed.
  ok = std::fclose(file_) == 0 && ok;
  // Keeps the destructor from closing twice and makes later writes return false.
  file_ = nullptr;
  return ok;
}
