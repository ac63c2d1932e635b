/*
 * Builds the attendee list anew from the scenario world on each request, so members who join or
 * leave show in the next answer. The route handler holds this object's address and the object a
 * reference to the world, so both must outlive the route's use.
 */
#include "platform/service/meeting_attendee_routes.h"

#include <nlohmann/json.hpp>

namespace service {

using Json = nlohmann::ordered_json;

MeetingAttendeeRoutes::MeetingAttendeeRoutes(LoopbackHttpServer& server,
                                             const ScenarioWorld& world)
    : world_(world) {
  server.route(kPath, [this](std::shared_ptr<HttpExchange> ex) {
    ex->respondJson(200, answer(ex->request()));
  });
}

std::string MeetingAttendeeRoutes::answer(const HttpRequestRecord& request) const {
  const std::string cidText = request.queryValue("cid").value_or("");
  int64_t cid = 0;
  // stoll throws on empty or overflowing text and stops at the first character that isn't a digit:
  // "12ab" gives 12 with 2 of 4 characters used, so it is turned into 0 and refused like a missing
  // cid.
  try {
    size_t used = 0;
    cid = std::stoll(cidText, &used);
    if (used != cidText.size()) cid = 0;
  } catch (const std::exception&) {
    cid = 0;
  }
  if (cid <= 0) return Json{{"code", kParamWrong}, {"msg", "cid is required"}}.dump();
  Json attendees = Json::array();
  const WorldConference* conference = world_.conference(cid);
  if (conference && !conference->ended) {
    for (const auto& m : conference->members) {
      // A removed member is left out even while the state still says joined.
      if (m.state != MemberState::joined || m.removed) continue;
      const std::string name = world_.nameOf(m.uid);
      attendees.push_back(Json{{"uid", m.uid},
                               {"display_name", name},
                               {"nick_name", name},
                               {"creator", m.uid == conference->creator ? 1 : 0},
                               {"room_id", ""}});
    }
  }
  return Json{{"code", 0},
              {"msg", "success"},
              {"data",
               {{"conf_id", std::to_string(cid)},
                {"have_permission_see", 1},
                {"attendee_in_meeting", attendees},
                // The prepare window lists those already in the meeting from here.
                {"get_member", attendees}}}}
      .dump();
}

}  // namespace service
