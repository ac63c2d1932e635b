#include "app/services/channel_host_api_monitor.h"

#include <nlohmann/json.hpp>

#include "app/services/dynamics_manager.h"
#include "app/services/settings_util.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr int64_t kAlarmSpacingMs = 10'000;

void report(bool& reporting, nlohmann::ordered_json info) {
  struct Scope {
    bool& flag;
    const bool outer;
    explicit Scope(bool& f) : flag(f), outer(f) { flag = true; }
    ~Scope() { flag = outer; }
  } scope(reporting);
  engine::detach(
      SettingsUtil::logUpload(QELogType::commonEvent, std::move(info), "front_chn_alarm"));
}

}  // namespace

ChannelHostApiMonitor& ChannelHostApiMonitor::instance() {
  static ChannelHostApiMonitor monitor;
  return monitor;
}

ChannelHostApiMonitor::ChannelHostApiMonitor() { engine::detach(updateParams()); }

void ChannelHostApiMonitor::recordFrontCallNA(const std::string& name, int64_t size) {
  record({frontToNACallTimes, lastFrontToNAAlarm, 3, 5, "f_2_na_data_alarm:", "f_2_na_freq_alarm:"},
         name, size);
}

void ChannelHostApiMonitor::recordNACallFront(const std::string& name, int64_t size) {
  record({naToFrontCallTimes, lastNAToFrontAlarm, 4, 6, "na_2_f_data_alarm:", "na_2_f_freq_alarm:"},
         name, size);
}

void ChannelHostApiMonitor::record(Direction d, const std::string& name, int64_t size) {
  const std::string page = AppRuntime::instance().lastRoutePath;
  if (size > dataMax) {
    // The upload of an alarm is itself recorded; above the limit it would
    // raise the next alarm, and that one the next, without end.
    if (reporting_) return;
    report(reporting_, {{"reason", d.sizeReason},
            {"size", size},
            {"page", page},
            {"message", d.sizePrefix + name}});
    engine::detach(updateParams());
    return;
  }
  const int64_t now = engine::now();
  while (!d.callTimes.empty() && d.callTimes.front() <= now - callInterval) {
    d.callTimes.pop_front();
  }
  d.callTimes.push_back(now);
  if (static_cast<int64_t>(d.callTimes.size()) <= callTimesMax) return;

  const int64_t count = static_cast<int64_t>(d.callTimes.size());
  d.callTimes.clear();
  if (now - d.lastAlarm < kAlarmSpacingMs) return;
  d.lastAlarm = now;
  report(reporting_, {{"reason", d.rateReason},
          {"result", count},
          {"page", page},
          {"message", d.ratePrefix + name}});
  engine::detach(updateParams());
}

QCoro::Task<void> ChannelHostApiMonitor::updateParams() {
  const int64_t nowSeconds = engine::now() / 1000;
  if (nowSeconds - lastParamUpdate <= 3599) co_return;
  lastParamUpdate = nowSeconds;
  const int64_t data = co_await dynamics_manager::getIntConfig(":front_chn_monitor/@chn_data_max");
  if (data > 0) dataMax = data;
  const int64_t interval =
      co_await dynamics_manager::getIntConfig(":front_chn_monitor/@chn_call_interval");
  if (interval > 0) callInterval = interval;
  const int64_t times =
      co_await dynamics_manager::getIntConfig(":front_chn_monitor/@chn_call_times_max");
  if (times > 0) callTimesMax = times;
}
