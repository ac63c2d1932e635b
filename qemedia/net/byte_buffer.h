#pragma once
// The socket's receive buffer: starts at 2,048 zeroed bytes and grows in
// multiples of 1,024, keeping its size.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qemedia::net {

class ByteBuffer {
 public:
  ByteBuffer();
  void append(const uint8_t* data, size_t n);
  // Drops the first k bytes (all of them when k is not below the used count).
  void consume(size_t k);
  void clear();
  const uint8_t* data() const { return storage_.data(); }
  size_t size() const { return used_; }
  size_t capacity() const { return storage_.size(); }

 private:
  std::vector<uint8_t> storage_;
  size_t used_ = 0;
};

}  // namespace qemedia::net
