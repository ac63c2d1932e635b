#pragma once
// Asio timers on the base library's monotonic clock, so that tests that move a virtual clock
// move the signalling timers too (a test polls the I/O context after moving it).
#include <chrono>

#include <boost/asio/basic_waitable_timer.hpp>
#include <boost/asio/io_context.hpp>

#include "platform/rtcbase/time_utils.h"

namespace websocketpp {

struct RtcSteadyClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<RtcSteadyClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept { return time_point(duration(rtc::TimeNanos())); }
};

// Waits at most 10 ms at a time, so that a clock moved by a test is noticed by a running
// context as well.
struct RtcWaitTraits {
  static RtcSteadyClock::duration to_wait_duration(const RtcSteadyClock::duration& d) {
    return std::min<RtcSteadyClock::duration>(d, std::chrono::milliseconds(10));
  }
  static RtcSteadyClock::duration to_wait_duration(const RtcSteadyClock::time_point& t) {
    return to_wait_duration(t - RtcSteadyClock::now());
  }
};

using steady_timer = boost::asio::basic_waitable_timer<RtcSteadyClock, RtcWaitTraits,
                                                       boost::asio::io_context::executor_type>;

}  // namespace websocketpp
