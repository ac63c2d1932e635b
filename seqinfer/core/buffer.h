// A block of bytes, 32-byte aligned when the engine allocates it. Owned
// buffers grow on demand and never keep their old contents; borrowed ones wrap
// a caller's memory and refuse every operation that would reallocate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zur_eredi::mobile {

class Buffer {
 public:
  // Owned; allocates n bytes when n > 0 (data stays empty when that fails).
  explicit Buffer(uint64_t n = 0);
  // Borrowed view of the caller's block.
  Buffer(void* p, uint64_t n);
  ~Buffer();
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  void* ptr() const { return _data; }
  uint64_t size() const { return _size; }
  uint64_t capacity() const { return _capacity; }
  bool owned() const { return _owned; }

  // Raises the requested size to at least n, then commits.
  bool resize(uint64_t n);
  // Makes capacity cover size; false (reported) for a borrowed buffer or when
  // memory runs out.
  bool commit();
  void zero();
  // Gives the block back; a later resize brings it back.
  void temporary_free();

 private:
  void release();

  void* _data = nullptr;
  uint64_t _size = 0;
  uint64_t _capacity = 0;
  bool _owned = true;
};

}  // namespace zur_eredi::mobile
