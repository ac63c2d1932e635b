// Allocators of frame data buffers, and the owning buffer that remembers its allocator.
#ifndef QUIC_CORE_QUIC_BUFFER_ALLOCATOR_H_
#define QUIC_CORE_QUIC_BUFFER_ALLOCATOR_H_

#include <cstddef>
#include <memory>

namespace net {

class QuicBufferAllocator {
 public:
  virtual ~QuicBufferAllocator() = default;
  virtual char* New(size_t size) = 0;
  virtual char* New(size_t size, bool flag_enable) = 0;
  virtual void Delete(char* buffer) = 0;
  virtual void MarkAllocatorIdle() {}
};

class SimpleBufferAllocator : public QuicBufferAllocator {
 public:
  char* New(size_t size) override { return new char[size]; }
  char* New(size_t size, bool) override { return New(size); }
  void Delete(char* buffer) override { delete[] buffer; }
};

// Supplied by the embedding application.
class ApplicationBuffAllocatorInterface {
 public:
  virtual char* Allocate(size_t size, bool flag) = 0;
  virtual void Reserved() {}
  virtual void Release(char* buffer) = 0;
  virtual ~ApplicationBuffAllocatorInterface() = default;
};

// Hands every request to the application's allocator when one is set, else
// behaves like SimpleBufferAllocator. Set it before the first allocation.
class DelegateAllocator : public QuicBufferAllocator {
 public:
  char* New(size_t size) override;
  char* New(size_t size, bool flag) override;
  void Delete(char* buffer) override;
  void SetAppBuffAllocatorInterface(ApplicationBuffAllocatorInterface* allocator) {
    app_allocator_ = allocator;
  }
  ApplicationBuffAllocatorInterface* app_allocator() const { return app_allocator_; }

 private:
  ApplicationBuffAllocatorInterface* app_allocator_ = nullptr;
};

class StreamBufferDeleter {
 public:
  StreamBufferDeleter() : allocator_(nullptr) {}
  explicit StreamBufferDeleter(QuicBufferAllocator* allocator) : allocator_(allocator) {}
  void operator()(char* buffer) const;
  QuicBufferAllocator* allocator() const { return allocator_; }

 private:
  QuicBufferAllocator* allocator_;
};

using UniqueStreamBuffer = std::unique_ptr<char[], StreamBufferDeleter>;

UniqueStreamBuffer NewStreamBuffer(QuicBufferAllocator* allocator, size_t size);

}  // namespace net

#endif  // QUIC_CORE_QUIC_BUFFER_ALLOCATOR_H_
