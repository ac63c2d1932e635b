// The scenario world's AI-minutes and smart-record answers: switching the
// minutes or the recording on and off (every member hears the manage
// notify, with where the action came from), the requests to the host,
// which a host below 8.4 cannot take (412), and the media events.
#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/service/scenario_world.h"

namespace service {

using world_text::textHead;

namespace {

// A creator's version is compared with this by below(), part by part, not as text.
constexpr char kLeastVersion[] = "8.4";
constexpr int64_t kOldHost = 412;

// Reads the leading digits: "12a" gives 12. Text that does not start with a number, or one too
// large for int64_t, leaves the initial 0.
int64_t numberOf(const std::string& text) {
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Splits at the dots: "8.4" gives 8 and 4. Empty text still gives one part, 0, so the result has
// at least one entry.
std::vector<int64_t> partsOf(const std::string& version) {
  std::vector<int64_t> parts;
  size_t from = 0;
  while (true) {
    const size_t dot = version.find('.', from);
    parts.push_back(numberOf(version.substr(from, dot == std::string::npos ? dot : dot - from)));
    if (dot == std::string::npos) return parts;
    from = dot + 1;
  }
}

// Dot-separated parts from the left; a part that is no number counts 0.
bool below(const std::string& version, const std::string& least) {
  const auto a = partsOf(version);
  const auto b = partsOf(least);
  // The first differing part decides, compared as numbers: "8.10" is not below "8.4", because 10
  // is greater than 4.
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) return a[i] < b[i];
  // With equal leading parts the shorter version is the lower one: "8" is below "8.4", while
  // "8.4.1" is not.
  return a.size() < b.size();
}

}  // namespace

// Returns false, with nothing sent or changed, when the action is not one of the four switches;
// true means the command was answered here. A switch to the state already set is still answered
// and announced.
bool ScenarioWorld::answerMinutesManage(const TcpCommand& c) {
  const std::string action = textHead(c, "action");
  if (action != "start_aigc" && action != "stop_aigc" && action != "start_record" &&
      action != "stop_record")
    return false;
  WorldConference& conf = requireConference(numberOf(textHead(c, "cid")));
  if (!conf.member(hostUid_)) throw CommandRefused(403, "not a member");
  // The two flags are guarded separately. Without the test, "stop_record" would also turn the
  // minutes off, since it does not equal "start_aigc".
  if (action == "start_aigc" || action == "stop_aigc") conf.aigc = action == "start_aigc";
  if (action == "start_record" || action == "stop_record")
    conf.recording = action == "start_record";
  reply(c, 200, "<conference><member_set></member_set></conference>",
        {{"uid", std::to_string(hostUid_)}});
  // Building the heads advances the conference's status sequence, so each accepted switch takes
  // one new number and its notify carries it: after 4 the members see 5.
  Heads heads = {{"action", action},
                 {"cid", std::to_string(conf.cid)},
                 {"uid", std::to_string(hostUid_)},
                 {"plat", "mac"},
                 {"type", std::to_string(conf.callType)},
                 {"meeting", conf.meeting ? "1" : "0"},
                 {"status_seq", std::to_string(++conf.statusSeq)}};
  // These heads are passed on only when the command carries a non-empty value.
  for (const char* key : {"refer_from", "conf_name"})
    if (const std::string value = textHead(c, key); !value.empty()) heads.emplace_back(key, value);
  pushToMembers(conf, "manage_notify", heads, "<conference><member_set></member_set></conference>");
  return true;
}

// Takes only the two asks and returns false for other actions. An ask is passed on through
// reportStatus before the asker gets its 200.
bool ScenarioWorld::answerMinutesStatus(const TcpCommand& c) {
  const std::string action = textHead(c, "self_action");
  if (action != "ask_aigc" && action != "ask_record") return false;
  const WorldConference& conf = requireConference(numberOf(textHead(c, "cid")));
  const WorldUser* host = user(conf.creator);
  // The version test needs a known creator; when user() finds none, the ask goes through. An empty
  // version counts as 0 and is therefore too old.
  if (host && below(host->version, kLeastVersion)) {
    reply(c, kOldHost, {}, {{"uid", std::to_string(hostUid_)}});
    return true;
  }
  // The command's other heads travel on, "self_action" among them. The four left out here include
  // the cid and uid, which reportStatus gets as arguments.
  Heads extra;
  for (const auto& [k, v] : c.heads)
    if (k != "plat" && k != "uid" && k != "cid" && k != "action") extra.emplace_back(k, v);
  reportStatus(conf.cid, hostUid_, extra);
  reply(c, 200, {}, {{"uid", std::to_string(hostUid_)}, {"cid", std::to_string(conf.cid)}});
  return true;
}

// Sends one event to the conference's members. A head in extra replaces the default of the same
// name, so a ctime passed there is used instead of the present time.
void ScenarioWorld::mediaEvent(int64_t cid, int64_t uid, const std::string& eventType,
                               const Heads& extra, const std::string& body) {
  const WorldConference& conf = requireConference(cid);
  Heads heads = {{"uid", std::to_string(uid)},
                 {"cid", std::to_string(cid)},
                 {"event_type", eventType},
                 {"ctime", std::to_string(now())}};
  for (const auto& entry : extra) {
    // Named, not bound: clang 14's lambdas cannot capture a structured binding.
    const auto& key = entry.first;
    // Erasing before appending leaves one head per name; if extra repeats a name, its last value
    // stays.
    std::erase_if(heads, [&](const auto& h) { return h.first == key; });
    heads.emplace_back(key, entry.second);
  }
  pushToMembers(conf, "event", heads, body);
}

void ScenarioWorld::idleNotify(int64_t cid, int64_t waitSeconds, int64_t idleSeconds) {
  // Zero is allowed for both times. The check comes before the conference lookup, so a negative
  // time is reported first.
  if (waitSeconds < 0 || idleSeconds < 0) throw ScenarioError("idle times cannot be negative");
  const WorldConference& conf = requireConference(cid);
  // The event carries the conference's creator as its uid, and the two times travel as attributes
  // of the body.
  mediaEvent(cid, conf.creator, "idle_notify_cancel", {},
             "<event_list action_wait_time=\"" + std::to_string(waitSeconds) +
                 "\" meeting_idle_time=\"" + std::to_string(idleSeconds) + "\"/>");
}

}  // namespace service
