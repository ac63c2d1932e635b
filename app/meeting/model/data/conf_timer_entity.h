#pragma once
// The meeting's topic timers as the timer service last received them.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One topic timer; status 10 marks a running timer, 1 and 40 one not started.
struct TimerBean {
  std::optional<std::string> timerId;
  std::optional<int64_t> status;
};
using TimerBeanPtr = std::shared_ptr<TimerBean>;

struct TimerListData {
  std::optional<int64_t> version;
  std::optional<int64_t> costTime;
  std::optional<int64_t> responseTimestamp;
  std::vector<std::string> topicOrder;
  std::optional<std::string> activityTimer;
  std::optional<std::vector<TimerBeanPtr>> timerList;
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
