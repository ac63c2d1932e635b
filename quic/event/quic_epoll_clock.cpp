#include "quic/event/quic_epoll_clock.h"

namespace net {

QuicTime QuicEpollClock::ApproximateNow() const {
  return CreateTimeFromMicroseconds(epoll_server_->ApproximateNowInUsec());
}

QuicTime QuicEpollClock::Now() const {
  return CreateTimeFromMicroseconds(epoll_server_->NowInUsec());
}

QuicWallTime QuicEpollClock::WallNow() const {
  return QuicWallTime::FromUNIXMicroseconds(
      static_cast<uint64_t>(epoll_server_->ApproximateNowInUsec()));
}

QuicTime QuicEpollClock::ConvertWallTimeToQuicTime(const QuicWallTime& walltime) const {
  return CreateTimeFromMicroseconds(static_cast<int64_t>(walltime.ToUNIXMicroseconds()));
}

}  // namespace net
