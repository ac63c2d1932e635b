// The process-wide cryptographic random source.
#ifndef QUIC_CORE_QUIC_RANDOM_H_
#define QUIC_CORE_QUIC_RANDOM_H_

#include <cstddef>
#include <cstdint>

namespace net {

class QuicRandom {
 public:
  virtual ~QuicRandom() = default;
  // The process-wide instance, created on first use and never freed.
  static QuicRandom* GetInstance();
  virtual void RandBytes(void* data, size_t len) = 0;
  virtual uint64_t RandUint64() = 0;
  virtual void Reseed(const void* additional_entropy, size_t entropy_len) = 0;
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_RANDOM_H_
