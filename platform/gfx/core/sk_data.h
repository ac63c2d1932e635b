#pragma once
// Immutable, reference-counted bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gfx/core/sk_ref_cnt.h"

class SkData : public SkNVRefCnt<SkData> {
 public:
  static sk_sp<SkData> MakeWithCopy(const void* data, size_t length);
  static sk_sp<SkData> MakeUninitialized(size_t length);
  static sk_sp<SkData> MakeEmpty();
  // The bytes of a NUL-terminated text including its NUL; null text gives one NUL byte.
  static sk_sp<SkData> MakeWithCString(const char cstr[]);
  // Null when the file cannot be read.
  static sk_sp<SkData> MakeFromFileName(const char path[]);
  static sk_sp<SkData> MakeSubset(const SkData* src, size_t offset, size_t length);

  size_t size() const { return bytes_.size(); }
  bool isEmpty() const { return bytes_.empty(); }
  const void* data() const { return bytes_.data(); }
  const uint8_t* bytes() const { return bytes_.data(); }
  void* writable_data() { return bytes_.data(); }
  bool equals(const SkData* other) const { return other && bytes_ == other->bytes_; }
  size_t copyRange(size_t offset, size_t length, void* buffer) const;

 private:
  explicit SkData(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::vector<uint8_t> bytes_;
};
