#pragma once
// Shapes and tensors. A tensor is a shape, a precision, a target, sequence
// offsets (LoD) and a share of a reference-counted Buffer; views share the
// buffer instead of copying it.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "visioninfer/lite/core/memory.h"
#include "visioninfer/lite/core/place.h"

namespace cl {
class Image2D;
}  // namespace cl

namespace varsok::lite {

class DDimLite {
 public:
  using value_type = int64_t;
  DDimLite() = default;
  explicit DDimLite(const std::vector<value_type>& x) : data_(x) {}

  void ConstructFrom(const std::vector<value_type>& x) { data_ = x; }
  value_type operator[](int offset) const { return data_[static_cast<size_t>(offset)]; }
  value_type& operator[](int offset) { return data_[static_cast<size_t>(offset)]; }
  std::vector<value_type> Vectorize() const { return data_; }
  const std::vector<value_type>& data() const { return data_; }
  size_t size() const { return data_.size(); }
  bool empty() const { return data_.empty(); }

  // Product of all dimensions; 1 for a scalar. Both products throw when they
  // do not fit in 64 bits.
  value_type production() const;
  // Product of the dimensions in [start, end), clamped to the shape; 0 when end < start.
  value_type count(int start, int end) const;
  std::vector<value_type> Slice(int start, int end) const;
  // {product before col, product from col on}.
  std::vector<value_type> Flatten2D(int col) const;
  // "{1,3,224,224}"; "{}" for a scalar.
  std::string repr() const;

  friend bool operator==(const DDimLite& a, const DDimLite& b) { return a.data_ == b.data_; }

 private:
  std::vector<value_type> data_;
};

using LoD = std::vector<std::vector<uint64_t>>;

// The precision that the typed mutable_data records for an element type.
template <typename T>
constexpr PrecisionType PrecisionOf() {
  if constexpr (std::is_same_v<T, float>)
    return PrecisionType::kFloat;
  else if constexpr (std::is_same_v<T, double>)
    return PrecisionType::kDouble;
  else if constexpr (std::is_same_v<T, int64_t>)
    return PrecisionType::kInt64;
  else if constexpr (std::is_same_v<T, int32_t>)
    return PrecisionType::kInt32;
  else if constexpr (std::is_same_v<T, int16_t>)
    return PrecisionType::kInt16;
  else if constexpr (std::is_same_v<T, int8_t>)
    return PrecisionType::kInt8;
  else if constexpr (std::is_same_v<T, uint8_t>)
    return PrecisionType::kUInt8;
  else if constexpr (std::is_same_v<T, bool>)
    return PrecisionType::kBool;
  else
    return PrecisionType::kUnk;  // uint16_t (half floats) has no precision of its own
}

class TensorLite {
 public:
  TensorLite() : buffer_(std::make_shared<Buffer>()) {}
  TensorLite(const TensorLite&) = default;
  TensorLite& operator=(const TensorLite&) = default;

  // Typed writable access, sized to the shape. Throws for a negative dimension
  // or a byte size that does not fit in 64 bits. R views the result as
  // another type (OpenCL handles).
  template <typename T, typename R = T>
  R* mutable_data() {
    precision_ = PrecisionOf<T>();
    memory_size_ = CheckedBytes(sizeof(T));
    ResetLazyWithOffset(target_, memory_size_);
    return reinterpret_cast<R*>(static_cast<char*>(buffer_->data()) + offset_);
  }
  template <typename T, typename R = T>
  R* mutable_data(TargetType target) {
    target_ = target;
    return mutable_data<T, R>();
  }
  // Raw access of `size` bytes; returns the buffer start, without the offset.
  void* mutable_data(size_t memory_size);
  void* mutable_data(TargetType target, size_t memory_size);

  // Data plus offset; for an image tensor (R = cl::Image2D) the image handle
  // itself, since images carry no offset.
  template <typename T, typename R = T>
  const R* data() const {
    if constexpr (std::is_same_v<R, cl::Image2D>) {
      return static_cast<const R*>(buffer_->data());
    } else {
      return reinterpret_cast<const R*>(static_cast<const char*>(buffer_->data()) + offset_);
    }
  }
  const void* raw_data() const { return static_cast<const char*>(buffer_->data()) + offset_; }

  void ShareDataWith(const TensorLite& other);
  // Deep copy of the other's bytes from its first element; this offset becomes 0.
  void CopyDataFrom(const TensorLite& other);
  void ResetBuffer(std::shared_ptr<Buffer> buffer, size_t memory_size);

  // Rows [begin, end) of the outermost dimension, sharing this buffer.
  // Instances for float and int64_t.
  template <typename T>
  TensorLite Slice(int64_t begin, int64_t end) const;

  TargetType target() const { return target_; }
  void set_target(TargetType target) { target_ = target; }
  PrecisionType precision() const { return precision_; }
  void set_precision(PrecisionType precision) { precision_ = precision; }
  bool persistable() const { return persistable_; }
  void set_persistable(bool persistable) { persistable_ = persistable; }
  const DDimLite& dims() const { return dims_; }
  void Resize(const DDimLite& dims) { dims_ = dims; }
  void Resize(const std::vector<int64_t>& dims) { dims_ = DDimLite(dims); }
  int64_t numel() const { return dims_.production(); }
  const LoD& lod() const { return lod_; }
  LoD* mutable_lod() { return &lod_; }
  void set_lod(const LoD& lod) { lod_ = lod; }
  size_t memory_size() const { return memory_size_; }
  size_t offset() const { return offset_; }
  const std::shared_ptr<Buffer>& buffer() const { return buffer_; }
  bool IsInitialized() const { return buffer_->data() != nullptr; }

 private:
  // Element count times `element_size`, failing on negative dimensions and overflow.
  size_t CheckedBytes(size_t element_size) const;
  // Typed access returns data + offset, so the block must hold offset + size.
  void ResetLazyWithOffset(TargetType target, size_t size);
  // Gives the buffer `size` bytes on `target`; when that frees an owned block
  // and the new one cannot be had, the tensor is left claiming no memory.
  void ResetClaimed(TargetType target, size_t size);

  TargetType target_{TargetType::kHost};
  PrecisionType precision_{PrecisionType::kUnk};
  bool persistable_{false};
  DDimLite dims_;
  std::shared_ptr<Buffer> buffer_;
  LoD lod_;
  size_t memory_size_{0};
  size_t offset_{0};
};

}  // namespace varsok::lite
