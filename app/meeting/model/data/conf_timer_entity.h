#pragma once
// The meeting's topic timers as the timer service last received them.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/model_json.h"

// One topic timer; status 10 marks a running timer, 1 and 40 one not started.
struct TimerBean {
  std::optional<std::string> timerId;
  std::optional<int64_t> status;
  std::optional<int64_t> reserveTime;  // seconds
  std::optional<int64_t> opTimestamp;  // ms on the service's clock

  // Strict kinds: a MeetingTypeError names the key.
  static TimerBean fromJson(const Json& map);
  Json toJson() const;
  // Seconds left: for a running timer its reserved seconds minus the seconds
  // since its operation on the service's clock (a negative gap counts as 0).
  int64_t calculateReserveTime(int64_t serverNowMs) const;
};
using TimerBeanPtr = std::shared_ptr<TimerBean>;

struct TimerListData {
  std::optional<int64_t> version;
  std::optional<int64_t> costTime;
  std::optional<int64_t> responseTimestamp;
  std::vector<std::string> topicOrder;
  std::optional<std::string> activityTimer;
  std::optional<std::vector<TimerBeanPtr>> timerList;

  // A body that is not a map is logged and read as an empty record; kinds
  // inside a map are strict.
  static TimerListData fromJson(const Json& body);
  Json toJson() const;
};

class ConfTimerEntity {
 public:
  std::shared_ptr<TimerListData> timerListData;
  std::map<std::string, TimerBeanPtr> timerMap;

  void setTimerListBean(std::shared_ptr<TimerListData> list);
  void fillTimerMap(const std::optional<std::vector<TimerBeanPtr>>& timers);
  TimerBeanPtr getActiveTimer() const;
  TimerBeanPtr getFirstNotStartTimer() const;
};
