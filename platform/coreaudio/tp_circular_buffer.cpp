#include "platform/coreaudio/tp_circular_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {

bool mapMirrored(TPCircularBuffer* b, uint32_t length) {
  int fd = memfd_create("TPCircularBuffer", MFD_CLOEXEC);
  if (fd < 0) return false;
  bool ok = false;
  void* base = MAP_FAILED;
  if (ftruncate(fd, off_t(length)) == 0) {
    base = mmap(nullptr, size_t(length) * 2, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  }
  if (base != MAP_FAILED) {
    auto* first = static_cast<char*>(base);
    void* a = mmap(first, length, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, 0);
    void* c = a == MAP_FAILED ? MAP_FAILED
                              : mmap(first + length, length, PROT_READ | PROT_WRITE,
                                     MAP_SHARED | MAP_FIXED, fd, 0);
    if (a == first && c == first + length) {
      b->buffer = base;
      b->length = length;
      ok = true;
    } else {
      munmap(base, size_t(length) * 2);
    }
  }
  close(fd);
  return ok;
}

}  // namespace

bool TPCircularBufferInit(TPCircularBuffer* buffer, uint32_t length) {
  buffer->buffer = nullptr;
  buffer->length = 0;
  buffer->tail = buffer->head = 0;
  buffer->fillCount.store(0);
  buffer->atomic = true;
  uint32_t page = uint32_t(sysconf(_SC_PAGESIZE));
  if (length == 0 || length > (UINT32_MAX / 2) - page) return false;
  uint32_t rounded = (length + page - 1) / page * page;
  for (int attempt = 0; attempt < 3; ++attempt)
    if (mapMirrored(buffer, rounded)) return true;
  return false;
}

void TPCircularBufferCleanup(TPCircularBuffer* buffer) {
  if (buffer->buffer) munmap(buffer->buffer, size_t(buffer->length) * 2);
  buffer->buffer = nullptr;
  buffer->length = 0;
  buffer->tail = buffer->head = 0;
  buffer->fillCount.store(0);
}
