#include "app/meeting/model/data/conf_timer_entity.h"

void ConfTimerEntity::setTimerListBean(std::shared_ptr<TimerListData> list) {
  timerListData = std::move(list);
  fillTimerMap(timerListData ? timerListData->timerList : std::nullopt);
}

void ConfTimerEntity::fillTimerMap(const std::optional<std::vector<TimerBeanPtr>>& timers) {
  timerMap.clear();
  if (!timers) return;
  for (const auto& t : *timers) {
    if (t && t->timerId) timerMap[*t->timerId] = t;
  }
}

TimerBeanPtr ConfTimerEntity::getActiveTimer() const {
  if (!timerListData || !timerListData->activityTimer) return nullptr;
  auto it = timerMap.find(*timerListData->activityTimer);
  return it == timerMap.end() ? nullptr : it->second;
}

TimerBeanPtr ConfTimerEntity::getFirstNotStartTimer() const {
  if (!timerListData) return nullptr;
  for (const auto& id : timerListData->topicOrder) {
    auto it = timerMap.find(id);
    if (it == timerMap.end()) continue;
    if (it->second->status == 1 || it->second->status == 40) return it->second;
  }
  return nullptr;
}
