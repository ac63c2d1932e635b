#include "app/meeting/model/data/conf_timer_entity.h"

#include <algorithm>

#include "app/meeting/model/report/meeting_log.h"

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

TimerBean TimerBean::fromJson(const Json& map) {
  using namespace model_json;
  asMap(map, "timerList");
  TimerBean t;
  t.timerId = optString(map, "timerId");
  t.status = optInt(map, "status");
  t.reserveTime = optInt(map, "reserveTime");
  t.opTimestamp = optInt(map, "opTimestamp");
  return t;
}

Json TimerBean::toJson() const {
  using namespace model_json;
  Json j = Json::object();
  j["timerId"] = stringOrNull(timerId);
  j["status"] = intOrNull(status);
  j["reserveTime"] = intOrNull(reserveTime);
  j["opTimestamp"] = intOrNull(opTimestamp);
  return j;
}

int64_t TimerBean::calculateReserveTime(int64_t serverNowMs) const {
  const int64_t reserved = reserveTime.value_or(0);
  if (status != 10 || !opTimestamp) return reserved;
  const int64_t elapsed = std::max<int64_t>(0, serverNowMs - *opTimestamp) / 1000;
  return reserved - elapsed;
}

TimerListData TimerListData::fromJson(const Json& body) {
  using namespace model_json;
  TimerListData d;
  if (!body.is_object()) {
    MeetingLog::error("TimerBean", MeetingContext::normal, "格式错误 json: " + body.dump());
    return d;
  }
  d.version = optInt(body, "version");
  d.costTime = optInt(body, "costTime");
  d.responseTimestamp = optInt(body, "responseTimestamp");
  if (const Json* order = setValue(body, "topicOrder"))
    for (const auto& id : asList(*order, "topicOrder")) d.topicOrder.push_back(asString(id, "topicOrder"));
  d.activityTimer = optString(body, "activityTimer");
  if (const Json* list = setValue(body, "timerList")) {
    d.timerList.emplace();
    for (const auto& item : asList(*list, "timerList"))
      d.timerList->push_back(std::make_shared<TimerBean>(TimerBean::fromJson(item)));
  }
  return d;
}

Json TimerListData::toJson() const {
  using namespace model_json;
  Json j = Json::object();
  j["version"] = intOrNull(version);
  j["costTime"] = intOrNull(costTime);
  j["responseTimestamp"] = intOrNull(responseTimestamp);
  j["topicOrder"] = topicOrder;
  j["activityTimer"] = stringOrNull(activityTimer);
  if (timerList) {
    Json list = Json::array();
    for (const auto& t : *timerList) list.push_back(t ? t->toJson() : Json());
    j["timerList"] = list;
  }
  return j;
}
