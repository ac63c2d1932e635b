/*
 * Routes each buffer request to the application's allocator when one is set and to new[] and
 * delete[] otherwise, while a UniqueStreamBuffer gives its memory back through the allocator it
 * came from.
 */
#include "quic/core/quic_buffer_allocator.h"

namespace net {

char* DelegateAllocator::New(size_t size) {
  if (app_allocator_) return app_allocator_->Allocate(size, false);
  return new char[size];
}

char* DelegateAllocator::New(size_t size, bool flag) {
  if (app_allocator_) return app_allocator_->Allocate(size, flag);
  return New(size);
}

void DelegateAllocator::Delete(char* buffer) {
  if (app_allocator_) {
    app_allocator_->Release(buffer);
    return;
  }
  delete[] buffer;
}

void StreamBufferDeleter::operator()(char* buffer) const {
  if (allocator_ != nullptr && buffer != nullptr) allocator_->Delete(buffer);
}

UniqueStreamBuffer NewStreamBuffer(QuicBufferAllocator* allocator, size_t size) {
  // The deleter keeps a bare pointer, so the allocator must outlive the buffer.
  return UniqueStreamBuffer(allocator->New(size), StreamBufferDeleter(allocator));
}

}  // namespace net
