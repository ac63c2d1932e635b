/*
 * Each route passes through serve(), which turns a function from request to JSON text into a
 * handler and applies the path's delay. The lookups find a conference by comparing numbers as text
 * and share queryInfo() for the reply. Apart from the settings made through the setters, the
 * answers come from the scenario world as it is when the answer is built. Failures also travel as
 * HTTP 200, with the code in the body. The routes and pending delays hold this object's address,
 * so it and the world must outlive both.
 */
#include "platform/service/meeting_web_service.h"

#include <QTimer>
#include <nlohmann/json.hpp>

namespace service {
namespace {

using Json = nlohmann::ordered_json;

// These codes go into the body's "code" field, not into the HTTP status.
constexpr int64_t kNotExist = 1011;
constexpr int64_t kOrganizerAbsent = 1008;
constexpr int64_t kParamWrong = 1002;

Json bodyOf(const HttpRequestRecord& r) {
  // With exceptions turned off, a parse error gives a discarded value, which is not an object and
  // so becomes an empty one.
  Json body = Json::parse(r.body, nullptr, false);
  return body.is_object() ? body : Json::object();
}

std::string failure(int64_t code, const std::string& msg) {
  return Json{{"code", code}, {"msg", msg}}.dump();
}

// Lets clients send an id either way: 42 and "42" both give the text 42. A missing key gives empty
// text.
std::string textOf(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

MeetingWebService::MeetingWebService(LoopbackHttpServer& server, ScenarioWorld& world)
    : server_(server), world_(world) {
  // A single-shot timer needs a running Qt event loop, and the delay must fit an int. setLater()
  // can replace this function, for instance to run the actions by hand.
  later_ = [](int64_t ms, std::function<void()> action) {
    QTimer::singleShot(static_cast<int>(ms), std::move(action));
  };
  serve("/voip/api/meeting/invitation", [this](const auto& r) { return queryByCid(r); });
  serve("/voip/api/meeting/invite", [this](const auto& r) { return join(r); });
  // Paths match exactly, so the trailing slash alone separates the lookup by PIN from the one by
  // signature.
  serve("/voip/api/meeting/booking/",
        [this](const auto& r) { return queryByNumber(textOf(bodyOf(r), "pin")); });
  serve("/voip/api/meeting/booking",
        [this](const auto& r) { return queryByNumber(textOf(bodyOf(r), "uri_sign")); });
  serve("/appointment/get/fileAndSummaryInfo", [this](const auto& r) { return documents(r); });
  serve("/workflow/api/meeting/web/timer/list", [this](const auto& r) { return timerList(r); });
}

void MeetingWebService::serve(const std::string& path, Answer answer) {
  server_.route(path, [this, path, answer](std::shared_ptr<HttpExchange> ex) {
    // Delay and later_ are looked up per request, so setDelay() and setLater() also work on routes
    // that are already registered.
    const int64_t delay = delays_.count(path) ? delays_.at(path) : 0;
    // The answer is built when this runs, so a delayed reply shows the world at the end of the
    // wait. The copied pointer keeps the exchange alive until then.
    auto respond = [ex, answer] { ex->respondJson(200, answer(ex->request())); };
    if (delay <= 0) {
      respond();
    } else {
      later_(delay, respond);
    }
  });
}

const WorldConference* MeetingWebService::byNumber(const std::string& number) const {
  // Id 0 means the conference has no number, so asking for "0" finds nothing. The comparison is by
  // text: "007" doesn't match 7.
  for (const auto& [cid, conf] : world_.conferences())
    if (conf.id != 0 && std::to_string(conf.id) == number) return &conf;
  return nullptr;
}

std::string MeetingWebService::queryInfo(const WorldConference& conf) const {
  const std::string number = std::to_string(conf.id);
  // An ended meeting has flag 1 and conf_status 0; a running one has flag 0 and conf_status 2 once
  // someone has joined, else 1.
  Json data{{"conf_id", std::to_string(conf.cid)},
            {"conf_class", conf.mediaType == 0 ? 0 : 1},
            {"status", 1},
            {"uri_sign", number},
            {"subject", conf.nameIn(world_.language())},
            {"flag", conf.ended ? 1 : 0},
            {"conf_status", conf.ended           ? 0
                            : conf.joinedCount() ? 2
                                                 : 1},
            {"conf_flag", 0},
            {"conf_full", 0},
            {"actual_media_type", std::to_string(conf.mediaType)},
            {"appointment_id", conf.cid},
            {"event_id", "ev-" + std::to_string(conf.cid)},
            {"recurrence_id", ""},
            {"id", conf.id},
            {"uuid", "uuid-" + number},
            {"invitation_url", "https://meet.velacord.invalid/" + number}};
  // The field is left out, not sent as 0, when the meeting has no booked start.
  if (conf.bookedStart != 0) data["booking_start_time"] = conf.bookedStart;
  return Json{{"code", 0}, {"msg", ""}, {"data", data}}.dump();
}

std::string MeetingWebService::queryByCid(const HttpRequestRecord& r) const {
  const std::string cid = textOf(bodyOf(r), "conf_id");
  for (const auto& [id, conf] : world_.conferences())
    if (std::to_string(id) == cid) return queryInfo(conf);
  return failure(kNotExist, "no such meeting");
}

std::string MeetingWebService::queryByNumber(const std::string& number) const {
  // A missing number is told apart from an unknown one: the first is a parameter error, the second
  // "no such meeting".
  if (number.empty()) return failure(kParamWrong, "parameter error");
  const WorldConference* conf = byNumber(number);
  return conf ? queryInfo(*conf) : failure(kNotExist, "no such meeting");
}

std::string MeetingWebService::join(const HttpRequestRecord& r) const {
  const WorldConference* conf = byNumber(r.queryValue("id").value_or(""));
  // Ended meetings can't be joined, though the lookups still describe them. A missing id ends here
  // too, since empty text matches no number.
  if (!conf || conf->ended) return failure(kNotExist, "no such meeting");
  const WorldMember* creator = conf->member(conf->creator);
  // A body without media_type counts as video, so the organizer check applies by default; other
  // media types skip it.
  const bool video = bodyOf(r).value("media_type", int64_t{2}) == 2;
  if (video && (!creator || creator->state != MemberState::joined))
    return failure(kOrganizerAbsent, "the organizer has not joined");
  Json data{{"conf_id", std::to_string(conf->cid)},
            {"uuid", "uuid-" + std::to_string(conf->id)},
            {"sid", conf->sid},
            {"new_created", 0},
            {"encrypt", conf->encrypt ? 1 : 0},
            {"actual_media_type", std::to_string(conf->mediaType)}};
  return Json{{"code", 0}, {"msg", ""}, {"data", data}}.dump();
}

// Success is code 200 here and in timerList(), but 0 in the lookups and join().
std::string MeetingWebService::documents(const HttpRequestRecord& r) const {
  const std::string appointment = r.queryValue("appointmentId").value_or("");
  for (const auto& [cid, conf] : world_.conferences()) {
    if (std::to_string(cid) != appointment) continue;
    Json data{{"eventId", "ev-" + std::to_string(cid)},
              {"id", cid},
              {"masterId", cid},
              {"recurrenceId", 0},
              {"docEdited", docEdited_.count(cid) ? docEdited_.at(cid) : false}};
    return Json{{"code", 200}, {"msg", ""}, {"data", data}}.dump();
  }
  return failure(kNotExist, "no such appointment");
}

std::string MeetingWebService::timerList(const HttpRequestRecord& r) const {
  const std::string event = r.queryValue("eventId").value_or("");
  auto it = timerLists_.find(event);
  Json data = it == timerLists_.end() ? Json{{"version", 1}, {"timerList", Json::array()}}
                                      : Json::parse(it->second, nullptr, false);
  // A stored list that isn't a JSON object is replaced by an empty one, so the clock fields below
  // can still be added.
  if (!data.is_object()) data = Json::object();
  // Written last, so both fields override those in the stored list. With the world at 1000 and a
  // skew of 250, the client reads 1250.
  data["responseTimestamp"] = world_.now() + clockSkew_;
  data["costTime"] = serverCost_;
  return Json{{"code", 200}, {"msg", ""}, {"data", data}}.dump();
}

}  // namespace service
