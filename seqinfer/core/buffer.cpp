/*
 * Allocates, grows and frees aligned blocks for owned buffers and turns borrowed ones away. Growth
 * goes through resize, which raises the wanted size, and commit, which makes the memory match it.
 */
#include "seqinfer/core/buffer.h"

#include <cstdlib>
#include <cstring>

#include "seqinfer/core/error_reporter.h"

namespace zur_eredi::mobile {
namespace {
void* aligned_block(uint64_t n) {
  if (n == 0 || n > (UINT64_MAX - 31)) return nullptr;
  // aligned_alloc wants a multiple of the alignment, so 33 bytes become 64; the test above keeps
  // the addition from wrapping.
  uint64_t rounded = (n + 31) & ~uint64_t{31};
  return std::aligned_alloc(32, rounded);
}
}  // namespace

Buffer::Buffer(uint64_t n) : _size(n), _capacity(n), _owned(true) {
  if (n > 0) _data = aligned_block(n);
}

Buffer::Buffer(void* p, uint64_t n) : _data(p), _size(n), _capacity(0), _owned(false) {}

Buffer::~Buffer() {
  if (_owned) {
    std::free(_data);
    _size = 0;
  }
  _data = nullptr;
}

void Buffer::release() {
  std::free(_data);
  _data = nullptr;
  _capacity = 0;
}

bool Buffer::commit() {
  if (!_owned) {
    KESTO_REPORT("not malloc buffer, can not call commit");
    return false;
  }
  // The data test matters after a failed constructor allocation, which leaves capacity set but no
  // block, so commit tries again.
  if (_capacity >= _size && (_data != nullptr || _size == 0)) return true;
  release();
  _data = aligned_block(_size);
  if (!_data) {
    KESTO_REPORT("kesto out of memory, size is %zu", static_cast<size_t>(_size));
    return false;
  }
  _capacity = _size;
  return true;
}

bool Buffer::resize(uint64_t n) {
  if (!_owned) {
    KESTO_REPORT("not malloc buffer, can not call resize");
    return false;
  }
  // The size never shrinks here: resize(40) after resize(100) keeps 100.
  if (n > _size) _size = n;
  KESTO_CHECK(commit(), false);
  return true;
}

void Buffer::zero() {
  if (!_owned) {
    KESTO_REPORT("not malloc buffer, can not call zero");
    return;
  }
  if (_data) std::memset(_data, 0, _capacity);
}

void Buffer::temporary_free() {
  if (!_owned) {
    KESTO_REPORT("not malloc buffer, can not call temporary_free");
    return;
  }
  release();
  _size = 0;
}

}  // namespace zur_eredi::mobile
