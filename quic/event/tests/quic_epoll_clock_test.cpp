#include "quic/event/quic_epoll_clock.h"

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

#include "quic/base/time.h"
#include "quic/event/epoll_server.h"

// This binary replaces the C library's clock reader so that the test can
// script the monotonic and the real-time clock separately. Outside the test
// every clock passes through to the kernel.
namespace {
bool g_scripted = false;
int64_t g_monotonic_ns = 0;
int64_t g_realtime_ns = 0;
}  // namespace

extern "C" int clock_gettime(clockid_t id, struct timespec* ts) noexcept {
  if (g_scripted && (id == CLOCK_MONOTONIC || id == CLOCK_REALTIME)) {
    int64_t ns = id == CLOCK_MONOTONIC ? g_monotonic_ns : g_realtime_ns;
    ts->tv_sec = ns / 1000000000;
    ts->tv_nsec = ns % 1000000000;
    return 0;
  }
  return static_cast<int>(syscall(SYS_clock_gettime, id, ts));
}

namespace net {
namespace {

constexpr int64_t kSecondNs = 1000000000;

// The loop's time is the monotonic clock moved once, at the first reading, onto
// UNIX time: later steps of the wall clock never show, and every monotonic
// step shows exactly.
TEST(QuicEpollClockTest, FollowsTheMonotonicClockFromItsEpochAnchor) {
  struct Step {
    const char* what;
    int64_t monotonic_ns;
    int64_t realtime_ns;
    int64_t expected_us;
  };
  const int64_t kWallUs = 1700000000LL * 1000000 + 250;  // UNIX time at the anchor
  const int64_t kMonoNs = 5 * kSecondNs;
  const Step steps[] = {
      {"anchor: the reading is UNIX time", kMonoNs, kWallUs * 1000, kWallUs},
      {"monotonic step", kMonoNs + 1234000, kWallUs * 1000 + 1234000, kWallUs + 1234},
      {"wall clock set back an hour", kMonoNs + 1234000, (kWallUs - 3600000000LL) * 1000,
       kWallUs + 1234},
      {"part of a microsecond is dropped", kMonoNs + 1234999, kWallUs * 1000, kWallUs + 1234},
      {"wall clock set a day ahead while a second passes", kMonoNs + kSecondNs + 1234000,
       (kWallUs + 86400000000LL) * 1000, kWallUs + 1001234},
  };
  EpollServer loop;
  QuicEpollClock clock(&loop);
  g_scripted = true;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    g_monotonic_ns = s.monotonic_ns;
    g_realtime_ns = s.realtime_ns;
    EXPECT_EQ(loop.NowInUsec(), s.expected_us);
    EXPECT_EQ(loop.ApproximateNowInUsec(), s.expected_us) << "outside a loop pass";
    EXPECT_EQ(clock.Now().ToDebuggingValue(), s.expected_us);
    EXPECT_EQ(clock.WallNow().ToUNIXMicroseconds(), static_cast<uint64_t>(s.expected_us));
    EXPECT_EQ(base::TimeTicks::Now().ToInternalValue(), s.monotonic_ns / 1000);
    // The base library's wall time is the separate, real-time reading.
    EXPECT_EQ((base::Time::Now() - base::Time::UnixEpoch()).InMicroseconds(), s.realtime_ns / 1000);
  }
  g_scripted = false;
}

}  // namespace
}  // namespace net
