#ifndef QUIC_CORE_QUIC_CLOCK_H_
#define QUIC_CORE_QUIC_CLOCK_H_

#include "quic/core/quic_time.h"

namespace net {

class QuicClock {
 public:
  QuicClock() = default;
  virtual ~QuicClock() = default;
  QuicClock(const QuicClock&) = delete;
  QuicClock& operator=(const QuicClock&) = delete;

  virtual QuicTime ApproximateNow() const = 0;
  virtual QuicTime Now() const = 0;
  virtual QuicWallTime WallNow() const = 0;
  // The QuicTime at which this clock shows, or showed, the given wall time.
  virtual QuicTime ConvertWallTimeToQuicTime(const QuicWallTime& walltime) const;

 protected:
  // Lets clocks of the event loop build times from their microsecond counts.
  static QuicTime CreateTimeFromMicroseconds(int64_t time_us) { return QuicTime(time_us); }
};

}  // namespace net

#endif  // QUIC_CORE_QUIC_CLOCK_H_
