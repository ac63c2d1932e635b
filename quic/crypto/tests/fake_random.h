// A predictable random source for the crypto tests: bytes count up from a seed.
#ifndef QUIC_CRYPTO_TESTS_FAKE_RANDOM_H_
#define QUIC_CRYPTO_TESTS_FAKE_RANDOM_H_

#include <cstdint>
#include <cstring>

#include "quic/core/quic_random.h"

namespace crypto_test {

class FakeRandom : public net::QuicRandom {
 public:
  explicit FakeRandom(uint8_t seed = 1) : next_(seed) {}
  void RandBytes(void* data, size_t len) override {
    auto* p = static_cast<uint8_t*>(data);
    for (size_t i = 0; i < len; ++i) p[i] = next_++;
  }
  uint64_t RandUint64() override {
    uint64_t v;
    RandBytes(&v, sizeof(v));
    return v;
  }
  void Reseed(const void*, size_t) override {}

 private:
  uint8_t next_;
};

}  // namespace crypto_test

#endif  // QUIC_CRYPTO_TESTS_FAKE_RANDOM_H_
