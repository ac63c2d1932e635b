#include "quic/test_tools/packet_buffer_pool.h"

#include <cstddef>
#include <cstring>

#include "quic/core/quic_types.h"

namespace net {
namespace test {
namespace {

// Each buffer starts with its capacity, so a release knows whether it can be kept; the header
// keeps the data aligned as the heap's own.
constexpr size_t kHeader = alignof(std::max_align_t);

char* NewWithHeader(size_t capacity) {
  char* raw = new char[kHeader + capacity];
  std::memcpy(raw, &capacity, sizeof(capacity));
  return raw + kHeader;
}

size_t CapacityOf(const char* buffer) {
  size_t capacity;
  std::memcpy(&capacity, buffer - kHeader, sizeof(capacity));
  return capacity;
}

}  // namespace

PacketBufferPool::~PacketBufferPool() {
  for (char* buffer : kept_) delete[](buffer - kHeader);
}

char* PacketBufferPool::Allocate(size_t size, bool) {
  if (size > kMaxPacketSize) return NewWithHeader(size);
  if (kept_.empty()) return NewWithHeader(kMaxPacketSize);
  char* buffer = kept_.back();
  kept_.pop_back();
  return buffer;
}

void PacketBufferPool::Release(char* buffer) {
  if (buffer == nullptr) return;
  if (CapacityOf(buffer) == kMaxPacketSize && kept_.size() < kMaxKept) {
    kept_.push_back(buffer);
    return;
  }
  delete[](buffer - kHeader);
}

}  // namespace test
}  // namespace net
