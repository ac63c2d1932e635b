#pragma once
// The booking service's attendee list of a meeting, answered from the
// scenario world: "/voip/api/meeting/get/attendee?cid=…" gives the members
// who are in the meeting now, with their names, in both of its lists, as the
// meeting clients ask for them. An unknown or ended meeting gives an empty list; a request
// without a cid is refused.
#include "platform/service/loopback_http_server.h"
#include "platform/service/scenario_world.h"

namespace service {

class MeetingAttendeeRoutes {
 public:
  static constexpr char kPath[] = "/voip/api/meeting/get/attendee";
  static constexpr int64_t kParamWrong = 1002;

  MeetingAttendeeRoutes(LoopbackHttpServer& server, const ScenarioWorld& world);

 private:
  std::string answer(const HttpRequestRecord& request) const;

  const ScenarioWorld& world_;
};

}  // namespace service
