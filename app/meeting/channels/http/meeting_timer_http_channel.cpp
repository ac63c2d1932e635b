/*
 * Fetches an event's timer list and uses the same round trip to estimate how far the service's
 * clock is from the local one. Each query measures its own duration, and setTimerGap decides
 * whether the sample replaces the stored gap that getTimerServerTimestamp adds to the local clock.
 * The gap and the best network time live in the single channel object, so all callers of
 * instance() share them.
 */
#include "app/meeting/channels/http/meeting_timer_http_channel.h"

#include <memory>

#include "app/meeting/channels/http/meeting_http_servers.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/services/http.h"
#include "app/services/log_util.h"
#include "app/services/native_info.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"

namespace {
constexpr const char* kTimerTag = MeetingTimerHttpChannel::kTag;
std::unique_ptr<MeetingTimerHttpChannel>& slot() {
  static std::unique_ptr<MeetingTimerHttpChannel> channel;
  return channel;
}
}  // namespace

MeetingTimerHttpChannel& MeetingTimerHttpChannel::instance() {
  if (!slot()) slot() = std::make_unique<MeetingTimerHttpChannel>();
  return *slot();
}

// The next instance() builds a fresh, uncalibrated channel. References taken earlier dangle, and a
// query still suspended would resume on a destroyed object.
void MeetingTimerHttpChannel::resetForTest() { slot().reset(); }

QCoro::Task<std::optional<ZelkConfTimerListResponse>> MeetingTimerHttpChannel::queryConfTimerList(
    std::string eventId) {
  LogUtil::waring(kTimerTag, "queryConfTimerList eventId:" + eventId);
  const std::string url = co_await NativeInfo::getServerUrl(
      MeetingHttpServers::instance().work, "/workflow/api/meeting/web/timer/list", "");
  Json query = Json::object();
  query["eventId"] = eventId;
  // Taken after the URL is resolved, so the host's lookup time does not count as network time.
  const int64_t start = engine::now();
  const HttpResponse response = co_await HttpUtils::getWithResponse(url, std::move(query));
  // Taken before logging and parsing, which would otherwise inflate the sample.
  const int64_t end = engine::now();
  LogUtil::waring(kTimerTag, "queryConfTimerList response " + bounded_json::dump(response.data));
  if (response.statusCode != 200) co_return std::nullopt;
  auto reply = ZelkConfTimerListResponse::fromJson(response.data);
  if (reply.data && reply.data->responseTimestamp && reply.data->costTime)
    setTimerGap(end - start, *reply.data->costTime, *reply.data->responseTimestamp, end);
  co_return reply;
}

int64_t MeetingTimerHttpChannel::getTimerServerTimestamp() const { return engine::now() + timeGap; }

void MeetingTimerHttpChannel::setTimerGap(int64_t totalCost, int64_t serverCost,
                                          int64_t serverTimestamp, int64_t localTime) {
  if (serverTimestamp == 0) return;
  const int64_t netCost = totalCost - serverCost;
  if (lastNetCostTime && netCost > *lastNetCostTime) {
    LogUtil::waring(kTimerTag,
                    "网络请求占用时间过长 弃用本次校准 net cost= " + std::to_string(netCost) +
                        ", lastNetCostTime=" + std::to_string(*lastNetCostTime));
    return;
  }
  lastNetCostTime = netCost;
  // Assumes the way back took half the network time. With a total of 300, a service cost of 100
  // and a stamp 5000 ahead of the local reply time, the net cost is 200 and the gap 5000 + 100 =
  // 5100.
  timeGap = serverTimestamp + netCost / 2 - localTime;
  LogUtil::waring(kTimerTag, "本次校准 net cost=" + std::to_string(netCost) +
                                 ", timeGap=" + std::to_string(timeGap));
}
