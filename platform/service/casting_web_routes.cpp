#include "platform/service/casting_web_routes.h"

#include <nlohmann/json.hpp>

namespace service {

using Json = nlohmann::ordered_json;

struct CastingWebRoutes::State {
  std::vector<CastingRoom> rooms;
  std::function<int64_t()> nowMs;
  std::shared_ptr<std::vector<std::string>> bindings;
};

namespace {

// A calendar entry per room: its id, and the series it belongs to.
int64_t meetingIdOf(size_t room) { return static_cast<int64_t>(room) + 1; }
int64_t masterIdOf(size_t room) { return 1000 + static_cast<int64_t>(room); }

void refuse(HttpExchange& ex, int status, const std::string& msg) {
  ex.respondJson(status, Json{{"code", status}, {"msg", msg}}.dump());
}

// The request's JSON body, or none after answering 400 or 413.
std::optional<Json> bodyOf(HttpExchange& ex) {
  const std::string& body = ex.request().body;
  if (body.size() > CastingWebRoutes::kMaxBodyBytes) {
    refuse(ex, 413, "body too large");
    return std::nullopt;
  }
  Json json = Json::parse(body, nullptr, false);
  if (json.is_discarded()) {
    refuse(ex, 400, "body is no JSON");
    return std::nullopt;
  }
  return json;
}

std::optional<int64_t> integerAt(const Json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int64_t>();
}

}  // namespace

CastingWebRoutes::CastingWebRoutes(LoopbackHttpServer& server, std::vector<CastingRoom> rooms,
                                   std::function<int64_t()> nowMs)
    : state_(std::make_shared<State>()), bindings_(std::make_shared<std::vector<std::string>>()) {
  state_->rooms = std::move(rooms);
  state_->nowMs = std::move(nowMs);
  state_->bindings = bindings_;
  const std::shared_ptr<State> s = state_;

  server.route(kLocationsPath, [s](std::shared_ptr<HttpExchange> ex) {
    const auto body = bodyOf(*ex);
    if (!body) return;
    const auto start = integerAt(*body, "startTime");
    const auto end = integerAt(*body, "endTime");
    if (!start || !end || *end < *start) return refuse(*ex, 400, "startTime and endTime expected");
    Json list = Json::array();
    for (size_t i = 0; i < s->rooms.size(); ++i)
      list.push_back({{"id", meetingIdOf(i)},
                      {"master_id", masterIdOf(i)},
                      {"recurrence_id", 0},
                      {"subject", "Meeting in " + s->rooms[i].name},
                      {"start_time", *start},
                      {"end_time", *end},
                      {"location", Json::array({s->rooms[i].name})}});
    ex->respondJson(200, Json{{"code", 200}, {"msg", "ok"}, {"data", {{"total", list.size()}, {"locations", list}}}}.dump());
  });

  server.route(kBindPath, [s](std::shared_ptr<HttpExchange> ex) {
    const auto body = bodyOf(*ex);
    if (!body) return;
    const auto id = integerAt(*body, "id");
    const auto code = body->is_object() && body->contains("projectorCode") && (*body)["projectorCode"].is_string()
                          ? std::optional((*body)["projectorCode"].get<std::string>())
                          : std::nullopt;
    if (!id || !code) return refuse(*ex, 400, "id and projectorCode expected");
    if (*id < 1 || static_cast<size_t>(*id) > s->rooms.size())
      return ex->respondJson(200, Json{{"code", 404}, {"msg", "no such meeting"}}.dump());
    s->bindings->push_back(std::to_string(*id) + ":" + *code);
    ex->respondJson(200, Json{{"code", 200}, {"msg", "ok"}, {"data", Json::object()}}.dump());
  });

  server.route(kBookedPath, [s](std::shared_ptr<HttpExchange> ex) {
    Json list = Json::array();
    for (const CastingRoom& room : s->rooms) {
      if (!room.confId) continue;
      list.push_back({{"confId", room.confId},
                      {"inviteId", "inv-" + std::to_string(room.confId)},
                      {"pin", ""},
                      {"subject", "Meeting in " + room.name},
                      {"bzStatus", 0},
                      {"members", Json::array()},
                      {"locations", Json::array({room.name})}});
    }
    ex->respondJson(200, Json{{"code", 200}, {"msg", "ok"}, {"data", list}}.dump());
  });

  server.route(kSearchPath, [s](std::shared_ptr<HttpExchange> ex) {
    const auto q = ex->request().queryValue("q");
    if (!q || q->empty()) return ex->respondJson(200, Json{{"code", 1}, {"msg", "q expected"}}.dump());
    Json items = Json::array();
    for (const CastingRoom& room : s->rooms) {
      if (room.name.find(*q) == std::string::npos) continue;
      // The directory gives the device's user id as text.
      items.push_back({{"id", std::to_string(room.roomId)},
                       {"title", room.name},
                       {"address", ""},
                       {"deviceinfo", Json::array({{{"deviceType", "box"},
                                                    {"deviceTypeId", 13},
                                                    {"uid", std::to_string(room.deviceUid)},
                                                    {"tel", ""}}})}});
    }
    ex->respondJson(200, Json{{"code", 0}, {"msg", "ok"}, {"data", {{"items", items}}}}.dump());
  });

  server.route(kFreeCodePath, [s](std::shared_ptr<HttpExchange> ex) {
    const auto body = bodyOf(*ex);
    if (!body) return;
    if (!body->is_array()) return refuse(*ex, 400, "a list of meetings expected");
    Json infos = Json::array();
    const int64_t expires = s->nowMs() / 1000 + kCodeLifetimeS;
    for (const Json& entry : *body) {
      const auto id = integerAt(entry, "id");
      if (!id || *id < 1 || static_cast<size_t>(*id) > s->rooms.size()) continue;
      const CastingRoom& room = s->rooms[static_cast<size_t>(*id - 1)];
      infos.push_back({{"id", *id},
                       {"masterId", integerAt(entry, "masterId").value_or(0)},
                       {"recurrenceId", integerAt(entry, "recurrenceId").value_or(0)},
                       {"expiredTime", expires},
                       {"location", room.name},
                       {"projectorCode", room.castCode}});
    }
    ex->respondJson(200, Json{{"code", 200}, {"data", {{"meetingInfo", infos}}}}.dump());
  });

  server.route(kDeviceCodePath, [s](std::shared_ptr<HttpExchange> ex) {
    const auto body = bodyOf(*ex);
    if (!body) return;
    if (!body->is_object() || !body->contains("deviceList") || !(*body)["deviceList"].is_array())
      return refuse(*ex, 400, "deviceList expected");
    Json data = Json::array();
    for (const Json& device : (*body)["deviceList"]) {
      const auto uid = integerAt(device, "uid");
      for (const CastingRoom& room : s->rooms) {
        if (!uid || *uid != room.deviceUid) continue;
        data.push_back({{"deviceType", "box"}, {"uid", room.deviceUid}, {"mrId", room.roomId}, {"tel", room.castCode}});
      }
    }
    ex->respondJson(200, Json{{"code", 200}, {"msg", "ok"}, {"data", data}}.dump());
  });
}

}  // namespace service
