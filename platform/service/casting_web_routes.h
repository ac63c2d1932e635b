#pragma once
// The casting side's HTTP paths on the embedded web service, answered from a
// small set of meeting rooms, each with one receiver box: the calendar's
// meetings of a time window (one per room, over the whole window), the
// binding of a free cast code to a meeting, the booked-meeting list, the room
// search, and the cast codes of meetings and of devices.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/service/loopback_http_server.h"

namespace service {

struct CastingRoom {
  std::string name;       // the calendar's location and the search's title
  int64_t roomId = 0;
  int64_t deviceUid = 0;  // the room box's user id
  std::string castCode;   // the box's cast code
  int64_t confId = 0;     // the booked meeting held in the room; 0 for none
};

class CastingWebRoutes {
 public:
  static constexpr char kLocationsPath[] = "/appointment/location/get";
  static constexpr char kBindPath[] = "/workflow/api/meeting/appointment/bindMeetingRoom";
  static constexpr char kBookedPath[] = "/workflow/api/meeting/list/locations";
  static constexpr char kSearchPath[] = "/search/meetings";
  static constexpr char kFreeCodePath[] = "/workflow/api/meeting/appointment/getProjectorCode";
  static constexpr char kDeviceCodePath[] = "/meeting/deviceProjectionCode";
  static constexpr size_t kMaxBodyBytes = 16 * 1024;
  static constexpr int64_t kCodeLifetimeS = 3600;

  // `nowMs` stamps how long a handed-out cast code lasts.
  CastingWebRoutes(LoopbackHttpServer& server, std::vector<CastingRoom> rooms, std::function<int64_t()> nowMs);

  // The meeting ids and cast codes bound so far, as "id:code".
  const std::vector<std::string>& bindings() const { return *bindings_; }

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::shared_ptr<std::vector<std::string>> bindings_;
};

}  // namespace service
