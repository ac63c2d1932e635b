// The test server's frame-data allocator: buffers up to the largest packet are kept for reuse,
// as a server that sends in bulk would do, since the general heap serves that size on its slow
// path. Larger requests go to the heap. Used on one loop thread.
#ifndef QUIC_TEST_TOOLS_PACKET_BUFFER_POOL_H_
#define QUIC_TEST_TOOLS_PACKET_BUFFER_POOL_H_

#include <cstddef>
#include <vector>

#include "quic/core/quic_buffer_allocator.h"

namespace net {
namespace test {

class PacketBufferPool : public ApplicationBuffAllocatorInterface {
 public:
  // Released buffers kept at most; the rest go back to the heap.
  static constexpr size_t kMaxKept = 1024;

  PacketBufferPool() = default;
  ~PacketBufferPool() override;
  PacketBufferPool(const PacketBufferPool&) = delete;
  PacketBufferPool& operator=(const PacketBufferPool&) = delete;

  // At least `size` bytes; a kept buffer when `size` fits a packet and one is free.
  char* Allocate(size_t size, bool flag) override;
  // Takes back a buffer of Allocate; null is ignored.
  void Release(char* buffer) override;
  size_t kept() const { return kept_.size(); }

 private:
  std::vector<char*> kept_;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_PACKET_BUFFER_POOL_H_
