#pragma once
// A request body handed over as a stream to be read while the request goes out,
// instead of as bytes: the session reads it once, from start to end.
#include <sys/types.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <utility>

namespace foundation {

class InputStream {
 public:
  virtual ~InputStream() = default;
  // Up to `size` bytes into `buffer`: the count read, 0 at the end, -1 when the
  // stream failed.
  virtual ssize_t read(char* buffer, size_t size) = 0;
};

// A stream over bytes kept in memory.
class DataInputStream : public InputStream {
 public:
  explicit DataInputStream(std::string data) : data_(std::move(data)) {}
  ssize_t read(char* buffer, size_t size) override {
    const size_t n = std::min(size, data_.size() - offset_);
    std::memcpy(buffer, data_.data() + offset_, n);
    offset_ += n;
    return static_cast<ssize_t>(n);
  }

 private:
  std::string data_;
  size_t offset_ = 0;
};

}  // namespace foundation
