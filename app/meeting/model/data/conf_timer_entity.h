#pragma once
// The meeting's topic timers as the timer service last received them.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/model_json.h"

// The whole seconds a timer shows for `ms` left: rounded down, so 59,999 ms
// show 59 s and -1 ms already -1 s.
inline int64_t timerWholeSeconds(int64_t ms) { return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000); }

// Who made a topic timer's last operation.
struct OpUser {
  Json corpId;  // as received
  std::optional<int64_t> uid;
  std::optional<std::string> username;

  // A value that is no map is logged and read as an empty record; kinds
  // inside a map are strict (MeetingTypeError names the key).
  static OpUser fromJson(const Json& map);
  Json toJson() const;
};

// One topic timer of a booked meeting; status 10 marks a running timer, 20 a
// paused one, 30 an ended one, 1 and 40 one not started. Times in ms.
struct TimerBean {
  std::optional<std::string> timerId;
  std::optional<int64_t> status;
  std::optional<int64_t> reserveTime;  // left at opTimestamp
  std::optional<int64_t> opTimestamp;  // on the service's clock
  std::optional<std::string> eventId;
  std::optional<std::string> topic;
  std::optional<int64_t> totalTime;  // in the unit of reserveTime
  std::optional<int64_t> createTimestamp;
  std::optional<int64_t> updateTimestamp;
  std::optional<std::string> opSource;
  std::optional<OpUser> opUser;
  // Kept as the service sent them.
  Json costTime;
  Json responseTimestamp;
  Json cid;
  Json refer;
  std::optional<int64_t> version;

  // A value that is no map is logged and read as an empty record; kinds
  // inside a map are strict (MeetingTypeError names the key).
  static TimerBean fromJson(const Json& map);
  // The keys in their fixed order, unset values as null; "opUser" only when
  // there is one.
  Json toJson() const;
  // Ms left at `serverNowMs` on the service's clock: a timer that does not
  // run keeps its reserve (0 when unset); a running one loses what has
  // elapsed since its operation (a negative gap counts as 0), and is 0
  // without a reserve or an operation time. Below 0 once overdue.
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
