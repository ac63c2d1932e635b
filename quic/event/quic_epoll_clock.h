// The transport's clock on the event loop: microseconds since the UNIX epoch.
#ifndef QUIC_EVENT_QUIC_EPOLL_CLOCK_H_
#define QUIC_EVENT_QUIC_EPOLL_CLOCK_H_

#include "quic/core/quic_clock.h"
#include "quic/event/epoll_server.h"

namespace net {

class QuicEpollClock : public QuicClock {
 public:
  explicit QuicEpollClock(EpollServer* epoll_server) : epoll_server_(epoll_server) {}
  // The time recorded for the loop's current pass, else Now().
  QuicTime ApproximateNow() const override;
  QuicTime Now() const override;
  QuicWallTime WallNow() const override;
  QuicTime ConvertWallTimeToQuicTime(const QuicWallTime& walltime) const override;

 private:
  EpollServer* epoll_server_;
};

}  // namespace net

#endif  // QUIC_EVENT_QUIC_EPOLL_CLOCK_H_
