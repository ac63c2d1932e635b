#pragma once
// Cuts the received byte stream into transport messages (40-byte header and
// `wire length` payload bytes). Once the connection is established, a message
// announcing more than 0x4FFFF payload bytes could never be decoded: its bytes
// are dropped as they arrive instead of being buffered, and the stream goes on
// after it. A handshake message has no such bound and is buffered whole.
#include <cstddef>
#include <cstdint>
#include <span>

#include "qemedia/net/byte_buffer.h"

namespace qemedia::net {

class MessageFramer {
 public:
  void append(const uint8_t* data, size_t n);
  // The first complete message, or an empty span when none is whole yet. With
  // `dropOversized`, messages above 0x4FFFF payload bytes are dropped first.
  std::span<const uint8_t> next(bool dropOversized);
  // Drops the message next() gave.
  void consume(size_t n) { buffer_.consume(n); }
  void clear();
  size_t buffered() const { return buffer_.size(); }
  size_t capacity() const { return buffer_.capacity(); }

 private:
  ByteBuffer buffer_;
  uint64_t discardLeft_ = 0;
};

}  // namespace qemedia::net
