/*
 * Places a wall time on the QuicTime scale by stepping back from now by its distance from the
 * current wall time.
 */
#include "quic/core/quic_clock.h"

namespace net {

QuicTime QuicClock::ConvertWallTimeToQuicTime(const QuicWallTime& walltime) const {
  QuicTime now = Now();
  QuicWallTime wall_now = WallNow();
  // With Now at 5000, WallNow at 900 and walltime at 700 microseconds, the offset is 200 and the
  // result 4800.
  QuicWallTime offset = wall_now.Subtract(
      QuicTime::Delta::FromMicroseconds(static_cast<int64_t>(walltime.ToUNIXMicroseconds())));
  return now - QuicTime::Delta::FromMicroseconds(static_cast<int64_t>(offset.ToUNIXMicroseconds()));
}

}  // namespace net
