#ifndef QUIC_CORE_QUIC_CONNECTION_HELPER_INTERFACE_H_
#define QUIC_CORE_QUIC_CONNECTION_HELPER_INTERFACE_H_

#include "quic/core/quic_buffer_allocator.h"
#include "quic/core/quic_clock.h"
#include "quic/core/quic_random.h"

namespace net {

// The clock, random source and frame-buffer allocator a connection uses; the
// connection owns none of them.
class QuicConnectionHelperInterface {
 public:
  virtual ~QuicConnectionHelperInterface() = default;
  virtual const QuicClock* GetClock() const = 0;
  virtual QuicRandom* GetRandomGenerator() = 0;
  virtual QuicBufferAllocator* GetBufferAllocator() = 0;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_CONNECTION_HELPER_INTERFACE_H_
