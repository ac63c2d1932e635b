#include "visioninfer/lite/core/tensor.h"

#include <algorithm>
#include <limits>

namespace varsok::lite {
namespace {

// An owned block that must grow or move is freed before the new one is taken.
bool Reallocates(const Buffer& buffer, TargetType target, size_t size) {
  return buffer.own_data() && (target != buffer.target() || buffer.space() < size);
}

}  // namespace

DDimLite::value_type DDimLite::production() const { return count(0, static_cast<int>(size())); }

DDimLite::value_type DDimLite::count(int start, int end) const {
  end = std::min(end, static_cast<int>(size()));
  start = std::max(start, 0);
  if (end < start) return 0;
  value_type result = 1;
  for (int i = start; i < end; ++i) {
    // A shape from a model or a caller whose product does not fit would size
    // memory by a wrapped count.
    if (__builtin_mul_overflow(result, data_[static_cast<size_t>(i)], &result)) CheckFailed();
  }
  return result;
}

std::vector<DDimLite::value_type> DDimLite::Slice(int start, int end) const {
  start = std::max(start, 0);
  end = std::min(end, static_cast<int>(size()));
  if (start >= end) return {};
  return {data_.begin() + start, data_.begin() + end};
}

std::vector<DDimLite::value_type> DDimLite::Flatten2D(int col) const {
  return {count(0, col), count(col, static_cast<int>(size()))};
}

std::string DDimLite::repr() const {
  std::string text = "{";
  for (size_t i = 0; i < data_.size(); ++i) {
    if (i > 0) text += ",";
    text += std::to_string(data_[i]);
  }
  return text + "}";
}

size_t TensorLite::CheckedBytes(size_t element_size) const {
  uint64_t bytes = element_size;
  for (auto d : dims_.data()) {
    Check(d >= 0);
    if (d != 0 && bytes > std::numeric_limits<uint64_t>::max() / static_cast<uint64_t>(d)) {
      CheckFailed();
    }
    bytes *= static_cast<uint64_t>(d);
  }
  return bytes;
}

void TensorLite::ResetLazyWithOffset(TargetType target, size_t size) {
  Check(size <= std::numeric_limits<size_t>::max() - offset_);
  ResetClaimed(target, offset_ + size);
}

void TensorLite::ResetClaimed(TargetType target, size_t size) {
  if (!Reallocates(*buffer_, target, size)) {
    buffer_->ResetLazy(target, size);
    return;
  }
  const size_t claimed = memory_size_;
  memory_size_ = 0;
  buffer_->ResetLazy(target, size);
  memory_size_ = claimed;
}

void* TensorLite::mutable_data(size_t memory_size) {
  memory_size_ = memory_size;
  ResetClaimed(target_, memory_size_);
  return buffer_->data();
}

void* TensorLite::mutable_data(TargetType target, size_t memory_size) {
  target_ = target;
  return mutable_data(memory_size);
}

void TensorLite::ShareDataWith(const TensorLite& other) {
  buffer_ = other.buffer_;
  if (&other != this) {
    dims_ = other.dims_;
    lod_ = other.lod_;
  }
  target_ = other.target_;
  precision_ = other.precision_;
  memory_size_ = other.memory_size_;
  offset_ = other.offset_;
}

void TensorLite::CopyDataFrom(const TensorLite& other) {
  if (&other == this) return;  // a tensor already equals itself
  // Keep the source alive and its block in place while this buffer may be replaced.
  std::shared_ptr<Buffer> source = other.buffer_;
  const size_t source_offset = other.offset_;
  target_ = other.target_;
  dims_ = other.dims_;
  lod_ = other.lod_;
  memory_size_ = other.memory_size_;
  precision_ = other.precision_;
  persistable_ = other.persistable_;
  const TargetType block_target = source->target();
  // A block that another tensor also sees (this one is a view, or is viewed)
  // must not be written over: take a block of our own first.
  const long holders = buffer_.use_count() - (buffer_ == source ? 1 : 0);
  if (holders > 1) buffer_ = std::make_shared<Buffer>();
  if (buffer_ != source) {
    // A block of another target cannot hold these bytes: replace it, like one too small.
    if (buffer_->target() != block_target || buffer_->space() < memory_size_) {
      buffer_->Realloc(block_target, memory_size_);
    }
  }
  Check(source_offset <= source->space() && memory_size_ <= source->space() - source_offset);
  if (block_target == TargetType::kOpenCL) {
    // Device handles cannot be offset on the host side.
    Check(source_offset == 0);
    if (buffer_ == source) return;
    TargetCopy(block_target, buffer_->data(), source->data(), memory_size_);
  } else {
    TargetCopy(block_target, buffer_->data(),
               static_cast<const char*>(source->data()) + source_offset, memory_size_);
  }
  offset_ = 0;
}

void TensorLite::ResetBuffer(std::shared_ptr<Buffer> buffer, size_t memory_size) {
  Check(offset_ == 0);
  Check(buffer != nullptr);
  if (buffer_) {
    Check(buffer->space() >= memory_size_ && buffer->space() >= memory_size);
  }
  target_ = buffer->target();
  buffer_ = std::move(buffer);
  memory_size_ = memory_size;
}

template <typename T>
TensorLite TensorLite::Slice(int64_t begin, int64_t end) const {
  Check(!dims_.empty());
  Check(begin >= 0 && end <= dims_[0] && begin < end);
  if (dims_[0] == 1) return *this;
  const int64_t row = dims_.production() / dims_[0];
  TensorLite out;
  out.buffer_ = buffer_;
  out.target_ = target_;
  auto shape = dims_.Vectorize();
  shape[0] = end - begin;
  out.dims_ = DDimLite(shape);
  out.offset_ = offset_ + static_cast<size_t>(begin * row) * sizeof(T);
  return out;
}
template TensorLite TensorLite::Slice<float>(int64_t, int64_t) const;
template TensorLite TensorLite::Slice<int64_t>(int64_t, int64_t) const;

}  // namespace varsok::lite
