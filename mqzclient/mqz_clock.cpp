#include "mqzclient/mqz_clock.h"

#include <atomic>

#include "upgradeclient/base/time_util.h"

namespace mqz_client {
namespace {

std::atomic<uint64_t (*)()> test_clock{nullptr};

}  // namespace

uint64_t NowMs() {
  if (auto clock = test_clock.load(std::memory_order_acquire)) return clock();
  return get_monotonic_time_millisecond();
}

void SetClockForTesting(uint64_t (*clock)()) { test_clock.store(clock, std::memory_order_release); }

}  // namespace mqz_client
