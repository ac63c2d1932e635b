// A clock that moves only when told to, for deterministic tests.
#ifndef QUIC_TEST_TOOLS_MOCK_CLOCK_H_
#define QUIC_TEST_TOOLS_MOCK_CLOCK_H_

#include "quic/core/quic_clock.h"
#include "quic/core/quic_time.h"

namespace net {
namespace test {

class MockClock : public QuicClock {
 public:
  // Starts one second after the zero time, which means "unset" to the transport.
  MockClock() : now_(CreateTimeFromMicroseconds(1000000)) {}

  void AdvanceTime(QuicTime::Delta delta) { now_ = now_ + delta; }
  void AdvanceMilliseconds(int64_t ms) { AdvanceTime(QuicTime::Delta::FromMilliseconds(ms)); }

  QuicTime Now() const override { return now_; }
  QuicTime ApproximateNow() const override { return now_; }
  QuicWallTime WallNow() const override {
    return QuicWallTime::FromUNIXMicroseconds(
        static_cast<uint64_t>((now_ - QuicTime::Zero()).ToMicroseconds()));
  }

 private:
  QuicTime now_;
};

}  // namespace test
}  // namespace net

#endif  // QUIC_TEST_TOOLS_MOCK_CLOCK_H_
