/*
 * Backs the process-wide QuicRandom with base::RandBytes; GetInstance creates the one
 * DefaultRandom on demand through an atomic word that starts at 0.
 */
#include "quic/core/quic_random.h"

#include <atomic>

#include "quic/base/lazy_instance.h"
#include "quic/base/rand_util.h"

namespace net {
namespace {

class DefaultRandom : public QuicRandom {
 public:
  void RandBytes(void* data, size_t len) override { base::RandBytes(data, len); }
  uint64_t RandUint64() override {
    uint64_t value;
    RandBytes(&value, sizeof(value));
    return value;
  }
  // Does nothing: the entropy passed in is ignored, and later draws still come from
  // base::RandBytes.
  void Reseed(const void*, size_t) override {}
};

std::atomic<uintptr_t> g_default_random_state{0};

}  // namespace

QuicRandom* QuicRandom::GetInstance() {
  return base::GetOrCreateLazyPointer<DefaultRandom>(&g_default_random_state);
}

}  // namespace net
