/*
 * Holds the topic timers as received and tells which one is active and which comes next.
 * TimerListData is read from JSON with its TimerBean records, and setTimerListBean then indexes
 * these by id in timerMap. The lookups need both parts: the active id and the order come from
 * timerListData, the timers from timerMap, so replacing the list without refilling the map would
 * give answers from old timers. The readers log a value that is no map and return an empty record,
 * but are strict about kinds inside a map.
 */
#include "app/meeting/model/data/conf_timer_entity.h"

#include <algorithm>

#include "app/meeting/model/data/conference_parts.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/bounded_json/bounded_json.h"

void ConfTimerEntity::setTimerListBean(std::shared_ptr<TimerListData> list) {
  timerListData = std::move(list);
  // A null list, or one without timers, still goes through fillTimerMap, so that the earlier
  // timers are cleared.
  fillTimerMap(timerListData ? timerListData->timerList : std::nullopt);
}

void ConfTimerEntity::fillTimerMap(const std::optional<std::vector<TimerBeanPtr>>& timers) {
  timerMap.clear();
  if (!timers) return;
  for (const auto& t : *timers) {
    // Null entries and timers without an id are left out, so the lookups can use a found timer
    // without a null check. Of two timers with the same id the later one wins. The map shares its
    // timers with the list, so a change made through one is seen through the other.
    if (t && t->timerId) timerMap[*t->timerId] = t;
  }
}

TimerBeanPtr ConfTimerEntity::getActiveTimer() const {
  // The active id may name a timer that is not in the list; that also gives null.
  if (!timerListData || !timerListData->activityTimer) return nullptr;
  auto it = timerMap.find(*timerListData->activityTimer);
  return it == timerMap.end() ? nullptr : it->second;
}

TimerBeanPtr ConfTimerEntity::getFirstNotStartTimer() const {
  if (!timerListData) return nullptr;
  for (const auto& id : timerListData->topicOrder) {
    // The order comes from topicOrder, not from the map, which sorts by id. Ids without a timer
    // are skipped. With the order c, a, where c has status 30 and a has status 1, the result is a.
    auto it = timerMap.find(id);
    if (it == timerMap.end()) continue;
    if (it->second->status == 1 || it->second->status == 40) return it->second;
  }
  return nullptr;
}

namespace {

// The records' one answer to a value that is no map.
bool isMapOrLogged(const Json& value, const char* tag = "TimerBean") {
  // Answers false instead of throwing, so one malformed entry in a timer list becomes an empty
  // timer and the rest of the list is still read.
  if (value.is_object()) return true;
  MeetingLog::error(tag, MeetingContext::normal, "格式错误 json: " + bounded_json::dump(value));
  return false;
}

Json anyOrNull(const Json* value) { return value ? *value : Json(); }

}  // namespace

CustomTimerEntity CustomTimerEntity::fromJson(const Json& map) {
  using namespace model_json;
  CustomTimerEntity t;
  if (!isMapOrLogged(map, "CustomTimerEntity")) return t;
  t.expiry = optInt(map, "expiry");
  t.ttl = optInt(map, "ttl");
  t.running = optBool(map, "running");
  t.ringing = optBool(map, "ringing");
  t.opTimestamp = optInt(map, "opTimestamp");
  t.opUserId = optInt(map, "opUserId");
  t.creator = optInt(map, "creator");
  t.timerStatusSeq = optInt(map, "timerStatusSeq");
  t.serverTimestamp = optInt(map, "serverTimestamp");
  t.costTime = optInt(map, "costTime");
  return t;
}

Json CustomTimerEntity::toJson() const {
  using namespace model_json;
  Json j = Json::object();
  j["expiry"] = intOrNull(expiry);
  j["ttl"] = intOrNull(ttl);
  j["running"] = boolOrNull(running);
  j["ringing"] = boolOrNull(ringing);
  j["opTimestamp"] = intOrNull(opTimestamp);
  j["opUserId"] = intOrNull(opUserId);
  j["creator"] = intOrNull(creator);
  j["timerStatusSeq"] = intOrNull(timerStatusSeq);
  j["serverTimestamp"] = intOrNull(serverTimestamp);
  j["costTime"] = intOrNull(costTime);
  return j;
}

OpUser OpUser::fromJson(const Json& map) {
  using namespace model_json;
  OpUser u;
  if (!isMapOrLogged(map)) return u;
  // Kept in the kind it came in, while uid and username must be of theirs.
  u.corpId = anyOrNull(setValue(map, "corpId"));
  u.uid = optInt(map, "uid");
  u.username = optString(map, "username");
  return u;
}

Json OpUser::toJson() const {
  using namespace model_json;
  return Json{{"corpId", corpId}, {"uid", intOrNull(uid)}, {"username", stringOrNull(username)}};
}

TimerBean TimerBean::fromJson(const Json& map) {
  using namespace model_json;
  TimerBean t;
  if (!isMapOrLogged(map)) return t;
  t.eventId = optString(map, "eventId");
  t.timerId = optString(map, "timerId");
  t.topic = optString(map, "topic");
  t.totalTime = optInt(map, "totalTime");
  t.reserveTime = optInt(map, "reserveTime");
  t.opTimestamp = optInt(map, "opTimestamp");
  t.createTimestamp = optInt(map, "createTimestamp");
  t.updateTimestamp = optInt(map, "updateTimestamp");
  t.status = optInt(map, "status");
  t.opSource = optString(map, "opSource");
  // An "opUser" that is set but no map still gives an operator, an empty one, so toJson writes the
  // key in that case.
  if (const Json* user = setValue(map, "opUser")) t.opUser = OpUser::fromJson(*user);
  t.costTime = anyOrNull(setValue(map, "costTime"));
  t.responseTimestamp = anyOrNull(setValue(map, "responseTimestamp"));
  t.cid = anyOrNull(setValue(map, "cid"));
  t.refer = anyOrNull(setValue(map, "refer"));
  t.version = optInt(map, "version");
  return t;
}

Json TimerBean::toJson() const {
  using namespace model_json;
  Json j = Json::object();
  j["eventId"] = stringOrNull(eventId);
  j["timerId"] = stringOrNull(timerId);
  j["topic"] = stringOrNull(topic);
  j["totalTime"] = intOrNull(totalTime);
  j["reserveTime"] = intOrNull(reserveTime);
  j["opTimestamp"] = intOrNull(opTimestamp);
  j["createTimestamp"] = intOrNull(createTimestamp);
  j["updateTimestamp"] = intOrNull(updateTimestamp);
  j["status"] = intOrNull(status);
  j["opSource"] = stringOrNull(opSource);
  if (opUser) j["opUser"] = opUser->toJson();
  j["costTime"] = costTime;
  j["responseTimestamp"] = responseTimestamp;
  j["cid"] = cid;
  j["refer"] = refer;
  j["version"] = intOrNull(version);
  return j;
}

int64_t TimerBean::calculateReserveTime(int64_t serverNowMs) const {
  // An unset status counts as not running. For a running timer with 60000 reserved at 1000, a
  // service time of 21000 gives 40000, and 71000 gives -10000.
  if (status != 10) return reserveTime.value_or(0);
  if (!reserveTime || !opTimestamp) return 0;
  // Without the lower bound, a service time before the operation would add time to the timer.
  const int64_t elapsed = std::max<int64_t>(0, serverNowMs - *opTimestamp);
  return *reserveTime - elapsed;
}

TimerListData TimerListData::fromJson(const Json& body) {
  using namespace model_json;
  TimerListData d;
  if (!isMapOrLogged(body)) return d;
  d.version = optInt(body, "version");
  d.costTime = optInt(body, "costTime");
  d.responseTimestamp = optInt(body, "responseTimestamp");
  // Strict down to the elements: one id that is no text fails the whole read. No order leaves the
  // vector empty, and toJson writes that as an empty array.
  if (const Json* order = setValue(body, "topicOrder"))
    for (const auto& id : asList(*order, "topicOrder")) d.topicOrder.push_back(asString(id, "topicOrder"));
  d.activityTimer = optString(body, "activityTimer");
  if (const Json* list = setValue(body, "timerList")) {
    // Set before the loop, so an empty list from the service differs from none at all; toJson
    // keeps the difference by writing the key only for a list that is set.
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
    // A null entry is written as null, so the other timers keep their positions.
    for (const auto& t : *timerList) list.push_back(t ? t->toJson() : Json());
    j["timerList"] = list;
  }
  return j;
}
