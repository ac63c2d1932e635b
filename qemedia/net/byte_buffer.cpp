/*
 * Keeps received bytes packed at the front of one zero-filled vector, so data() stays contiguous;
 * append() may move the storage and consume() shifts what is left, so pointers from data() last
 * only until the next change.
 */
#include "qemedia/net/byte_buffer.h"

#include <algorithm>
#include <cstring>

namespace qemedia::net {

ByteBuffer::ByteBuffer() : storage_(2048, 0) {}

void ByteBuffer::append(const uint8_t* data, size_t n) {
  if (n == 0) return;
  if (used_ + n >= storage_.size()) {
    // With 2,048 bytes of storage, 2,000 used and 48 more, this gives 3,120 rounded down to 3,072.
    const size_t capacity = (n + storage_.size() + 1024) & ~size_t(1023);
    std::vector<uint8_t> grown(std::max(capacity, used_ + n + 1), 0);
    std::memcpy(grown.data(), storage_.data(), used_);
    storage_.swap(grown);
  }
  std::memcpy(storage_.data() + used_, data, n);
  used_ += n;
}

void ByteBuffer::consume(size_t k) {
  if (k >= used_) {
    used_ = 0;
    return;
  }
  std::memmove(storage_.data(), storage_.data() + k, used_ - k);
  used_ -= k;
}

void ByteBuffer::clear() {
  used_ = 0;
  std::fill(storage_.begin(), storage_.end(), 0);
}

}  // namespace qemedia::net
