#pragma once
// The meeting timer list over HTTP, and the engine's calibration of the
// service's clock: every timer reply that carries the service's time and the
// time it spent on the request is a sample; the sample that spent the least
// time on the network so far sets the gap between the two clocks.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>
#include <string>

#include "app/meeting/channels/http/meeting_http_records.h"

class MeetingTimerHttpChannel {
 public:
  static constexpr char kTag[] = "MeetingTimerHttpChannel";

  // The engine's one channel (one calibration for all callers).
  static MeetingTimerHttpChannel& instance();
  static void resetForTest();

  // GET on the work server; none for a status other than 200. Calibrates
  // the clock when the data holds "responseTimestamp" and "costTime".
  QCoro::Task<std::optional<ZelkConfTimerListResponse>> queryConfTimerList(std::string eventId);

  // The service's present time in ms: the local clock plus the gap.
  int64_t getTimerServerTimestamp() const;

  // One sample, all in ms: the request's whole time, the part the service
  // spent on it, the service's time stamp, the local time at the reply. A
  // time stamp of 0 is no sample; one whose network time exceeds the best so
  // far is discarded (an equal one is taken).
  void setTimerGap(int64_t totalCost, int64_t serverCost, int64_t serverTimestamp,
                   int64_t localTime);

  int64_t timeGap = 0;
  // The network time of the last accepted sample; none before the first.
  std::optional<int64_t> lastNetCostTime;
};
