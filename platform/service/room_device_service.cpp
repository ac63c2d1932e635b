/*
 * Plays the room device that the host's device events talk to. send() checks an event's token and
 * attributes, replies to the command, then pushes one event_notify built by answerTo() and
 * packet(). After that answer it carries out what the function asks, through manage(),
 * startFromRequest() or the ringing call, and the first two report what changed as further pushes
 * through notify(). The token, the meeting and the ringing call are optionals, and whether each is
 * set decides what the device accepts and answers. authorise() or setTokenless(true) has to come
 * before send() accepts anything.
 */
#include "platform/service/room_device_service.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <random>

#include "platform/base64/base64.h"

#include "platform/service/scenario_world.h"

namespace service {
namespace {

// Bounds the log behind events(). Events past the thousandth are still answered and carried out,
// just not recorded.
constexpr size_t kMaxEvents = 1000;

std::optional<std::string> attributeOf(const world_text::Attributes& attributes,
                                       std::string_view key) {
  for (const auto& [k, v] : attributes)
    if (k == key) return v;
  return std::nullopt;
}

// Takes plain digits, so a sign or a blank gives none, and "0012" gives 12. The limit of 18 digits
// keeps the sum below from overflowing, as eighteen nines still fit in an int64_t.
std::optional<int64_t> decimal(const std::optional<std::string>& text) {
  if (!text || text->empty() || text->size() > 18) return std::nullopt;
  int64_t value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::string attr(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + world_text::escapeAttribute(value) + "\"";
}

std::string freshToken() {
  static constexpr char kAlphabet[] =
      "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static std::random_device entropy;
  // The bounds are inclusive: 61 is the last of the 62 characters, and the array's closing zero
  // byte at index 62 is never picked.
  std::uniform_int_distribution<int> pick(0, 61);
  std::string token;
  for (int i = 0; i < 32; ++i) token += kAlphabet[pick(entropy)];
  return token;
}

using Json = nlohmann::ordered_json;

Json memberJson(const RoomMeetingMember& m, int64_t adminImid) {
  // Ids and status go out as strings, the mute values and the admin mark as numbers. namedImids()
  // expects the same string form for the ids a request names.
  Json member{{"imid", std::to_string(m.imid)},       {"display_name", m.displayName},
              {"status", std::to_string(m.status)},   {"mute", m.mute},
              {"video_mute", m.videoMute},            {"admin", m.imid == adminImid ? 1 : 0}};
  if (!m.plat.empty()) member["plat"] = m.plat;
  return member;
}

// The imids a request names, as numbers; entries without one are skipped.
std::vector<int64_t> namedImids(const Json& request) {
  std::vector<int64_t> out;
  auto set = request.find("member_set");
  if (set == request.end() || !set->is_array()) return out;
  for (const Json& m : *set) {
    auto imid = m.is_object() ? m.find("imid") : m.end();
    // The string test comes before get, which throws on a value of another type. An imid of
    // "10002" is taken, while the bare number 10002 is skipped.
    if (m.is_object() && imid != m.end() && imid->is_string())
      if (auto value = decimal(imid->get<std::string>())) out.push_back(*value);
  }
  return out;
}

}  // namespace

RoomDeviceService::RoomDeviceService(Reply reply, Push push)
    : reply_(std::move(reply)), push_(std::move(push)) {}

std::optional<RoomDevice> RoomDeviceService::lookUp(const std::string& roomCode,
                                                    int64_t deviceType) const {
  if (deviceType != 3 || roomCode != device_.roomCode) return std::nullopt;
  return device_;
}

std::optional<std::string> RoomDeviceService::authorise(int64_t agentId,
                                                        const std::string& deviceId) {
  // A mismatch leaves the current token in force.
  if (agentId != device_.agentId || deviceId != device_.deviceId) return std::nullopt;
  // In tokenless mode the token is present but empty, which is not the same as none: send()
  // refuses everything while there is none.
  token_ = tokenless_ ? std::string() : freshToken();
  return token_;
}

void RoomDeviceService::setTokenless(bool tokenless) {
  tokenless_ = tokenless;
  if (tokenless) {
    token_ = std::string();
  } else {
    // Leaving tokenless mode drops the token, so events are refused until authorise() hands out a
    // new one.
    token_.reset();
  }
}

void RoomDeviceService::send(const TcpCommand& command) {
  std::optional<std::string> token;
  // The loop runs to the end, so the last auth_token head counts if there are several.
  for (const auto& [k, v] : command.heads)
    if (k == "auth_token") token = v;
  // The first test is needed because two empty optionals compare equal: without it, an event
  // lacking the head would pass while no token is out. In tokenless mode the head must still be
  // there, with an empty value.
  if (!token_ || token != token_) return reply_(command, kStaleToken, "auth token not accepted");
  const auto devices = world_text::elementsOf(command.body, "device");
  // Anything but exactly one device element leaves the three values empty, and the check below
  // then refuses the event.
  const auto funcId =
      devices.size() == 1 ? decimal(attributeOf(devices[0], "func_id")) : std::nullopt;
  const auto funcSeq =
      devices.size() == 1 ? decimal(attributeOf(devices[0], "func_seq")) : std::nullopt;
  const auto funcType =
      devices.size() == 1 ? decimal(attributeOf(devices[0], "func_type")) : std::nullopt;
  // An absent func_type is unequal to 1 and is refused as well. The sequence in the body has to
  // repeat the command's own.
  if (!funcId || !funcSeq || funcType != 1 || *funcSeq != command.seq)
    return reply_(command, kBadRequest, "bad device event");
  if (events_.size() < kMaxEvents) events_.push_back(command);
  reply_(command, kOk, {});
  // Kept for the pushes that answer no command, those of notify() and kickOut(), which need some
  // version to carry.
  lastVersion_ = command.version;
  if (silent_) return;
  // Built before the function is carried out, so it shows the state and the token from before this
  // event.
  TcpPacket answer = answerTo(command, *funcId, *funcSeq);
  if (hold_) {
    // While answers are held, the function itself is not carried out. releaseAnswers() pushes the
    // stored packets and nothing more, and answers past kMaxHeldAnswers are dropped.
    if (held_.size() < kMaxHeldAnswers) held_.push_back(std::move(answer));
    return;
  }
  push_(std::move(answer));
  // What the device does, told after its answer.
  const auto data = attributeOf(devices[0], "data");
  // Without data the request is empty text, which does not parse, so manage() and
  // startFromRequest() return without a change.
  const std::string request =
      data ? velacord::base64::decode(*data).bytes : std::string();
  if (*funcId == 19) manage(request);
  if (*funcId == 12 || *funcId == 30) startFromRequest(request);
  // All three functions stop the ringing, and 17 does so without starting a meeting.
  if ((*funcId == 15 || *funcId == 17 || *funcId == 27) && ringing_) {
    // Copied first, because the reset destroys the member that the optional holds.
    const RoomMeetingMember inviter = *ringing_;
    ringing_.reset();
    if (*funcId != 17) {
      // The inviter becomes admin, and startMeeting() puts the device in front of them. No notify
      // goes out for this change.
      RoomMeeting meeting;
      meeting.adminImid = inviter.imid;
      meeting.members.push_back(inviter);
      startMeeting(std::move(meeting));
    }
  }
}

void RoomDeviceService::startMeeting(RoomMeeting meeting) {
  const bool hasSelf = std::any_of(meeting.members.begin(), meeting.members.end(),
                                   [this](const auto& m) { return m.imid == device_.deviceUid; });
  if (!hasSelf) {
    // The fields not named keep their defaults, so the device enters with status 4, in the meeting
    // and unmuted.
    RoomMeetingMember self{device_.deviceUid, roomName()};
    self.plat = "qetv";
    meeting.members.insert(meeting.members.begin(), std::move(self));
  }
  // Id 0 stands for nobody: such members are dropped, and an admin of 0 becomes the device. A
  // meeting already running is replaced without a "cancel".
  std::erase_if(meeting.members, [](const RoomMeetingMember& m) { return m.imid == 0; });
  if (meeting.adminImid == 0) meeting.adminImid = device_.deviceUid;
  meeting_ = std::move(meeting);
}

void RoomDeviceService::endMeeting() {
  if (!meeting_) return;
  // Reset before the notify, so a push handler that asks for meeting() already finds the device
  // idle.
  meeting_.reset();
  notify(Json{{"conf_manage_notify", {{"action", "cancel"}, {"disconnect_cause", 0}}}}.dump());
}

void RoomDeviceService::kickOut(int64_t reason) {
  if (!token_) return;
  // A func_seq of 0 marks a push that answers no request. The token stays valid; expireToken() is
  // what ends it.
  push_(packet(lastVersion_, 21, 0, kOk,
               velacord::base64::encode(Json{{"device_kickout", {{"reason", reason}}}}.dump()),
               ""));
}

void RoomDeviceService::ring(RoomMeetingMember inviter, int64_t members) {
  // Nothing is pushed here. The client learns of the call from the next function 7 answer, and a
  // call already ringing is replaced.
  ringing_ = std::move(inviter);
  ringingMembers_ = members;
}

void RoomDeviceService::notify(const std::string& notifyJson) {
  // Without a token there is no linked client to tell. The caller's change of state stands all the
  // same.
  if (!token_) return;
  push_(packet(lastVersion_, 20, 0, kOk, velacord::base64::encode(notifyJson), ""));
}

void RoomDeviceService::startFromRequest(const std::string& requestJson) {
  // With exceptions switched off, bad JSON gives a discarded value, which the object test below
  // turns away.
  const Json request = Json::parse(requestJson, nullptr, false);
  if (!request.is_object() || !request.contains("conf_create_request")) return;
  RoomMeeting meeting;
  // The people named start with status 1, being called. A request naming only "10002" gives the
  // device as admin with status 4, and "user 10002" with status 1.
  for (int64_t imid : namedImids(request["conf_create_request"]))
    meeting.members.push_back({imid, "user " + std::to_string(imid), 1});
  startMeeting(std::move(meeting));
  notify(Json{{"conf_manage_notify", {{"action", "create"}}}}.dump());
}

void RoomDeviceService::manage(const std::string& requestJson) {
  const Json envelope = Json::parse(requestJson, nullptr, false);
  if (!meeting_ || !envelope.is_object() || !envelope.contains("conf_manage_request")) return;
  // Indexing a const object needs the key to be there, which the contains() test above ensures.
  const Json& request = envelope["conf_manage_request"];
  if (!request.is_object() || !request.contains("action") || !request["action"].is_string())
    return;
  const std::string action = request["action"].get<std::string>();
  RoomMeeting& m = *meeting_;
  auto find = [&m](int64_t imid) {
    return std::find_if(m.members.begin(), m.members.end(),
                        [imid](const RoomMeetingMember& x) { return x.imid == imid; });
  };
  auto self = find(device_.deviceUid);
  Json told{{"action", action}};
  // Lists the named members as they are at the time of the call, leaving out ids not in the
  // meeting. Its place before or after a change therefore matters.
  auto tellMembers = [&](const std::vector<int64_t>& imids) {
    Json set = Json::array();
    for (int64_t imid : imids)
      if (auto it = find(imid); it != m.members.end()) set.push_back(memberJson(*it, m.adminImid));
    told["member_set"] = set;
  };
  const std::vector<int64_t> named = namedImids(request);
  if (action == "mute" || action == "unmute" || action == "mute_video" ||
      action == "unmute_video") {
    const bool video = action.find("video") != std::string::npos;
    // "unmute" and "unmute_video" begin with "un" and give 0; the two mute actions give 1.
    const int64_t value = action.rfind("un", 0) == 0 ? 0 : 1;
    for (int64_t imid : named)
      if (auto it = find(imid); it != m.members.end()) (video ? it->videoMute : it->mute) = value;
    tellMembers(named);
  } else if (action == "microphone_close" || action == "microphone_open" ||
             action == "camera_close" || action == "camera_open") {
    if (self == m.members.end()) return;
    const bool closed = action.find("close") != std::string::npos;
    (action.rfind("camera", 0) == 0 ? self->videoMute : self->mute) = closed ? 1 : 0;
    tellMembers({device_.deviceUid});
  } else if (action == "local_gallery_mode" || action == "local_nornal_mode" ||
             action == "local_fullscreen_mode") {
    m.mode = action;
    told["page_index"] = std::to_string(m.pageIndex);
    told["page_num"] = std::to_string(m.pageCount);
  } else if (action == "gallery_page_set") {
    // Clamped to the existing pages: asking for page 5 of 3 gives 3. Without a whole number the
    // page stays, and the notify still tells where it is.
    if (request.contains("page_index") && request["page_index"].is_number_integer())
      m.pageIndex = std::clamp<int64_t>(request["page_index"].get<int64_t>(), 1, m.pageCount);
    told["page_index"] = std::to_string(m.pageIndex);
    told["page_num"] = std::to_string(m.pageCount);
  } else if (action.rfind("ptz_", 0) == 0) {
    // Steps of 10 between 100 and 200, so 195 goes to 200. Other ptz_ actions leave the zoom alone
    // and report it as it is.
    if (action == "ptz_zoom_in") m.zoom = std::min(200.0, m.zoom + 10);
    if (action == "ptz_zoom_out") m.zoom = std::max(100.0, m.zoom - 10);
    if (action == "ptz_reset") m.zoom = 100;
    told["scale"] = m.zoom;
    told["x"] = 0.0;
    told["y"] = 0.0;
  } else if (action == "start_record" || action == "stop_record") {
    m.recording = action == "start_record" ? 1 : 0;
  } else if (action == "remove_member") {
    // Told before the erase, since tellMembers() finds only members who are still in the list.
    tellMembers(named);
    std::erase_if(m.members, [&named](const RoomMeetingMember& x) {
      return std::find(named.begin(), named.end(), x.imid) != named.end();
    });
  } else if (action == "add_member") {
    // Those already in the meeting keep their state. push_back may move the members, so an
    // iterator such as self must not be used after this loop.
    for (int64_t imid : named)
      if (find(imid) == m.members.end()) m.members.push_back({imid, "user " + std::to_string(imid), 1});
    tellMembers(named);
  } else if (action == "leave" || action == "cancel") {
    // This resets the optional that m refers into and sends its own notify, so the branch returns
    // at once.
    endMeeting();
    return;
  } else {
    // An unknown action gets no notify of its own, though send() has already answered the event.
    return;
  }
  notify(Json{{"conf_manage_notify", told}}.dump());
}

std::string RoomDeviceService::meetingJson() const {
  // The caller must have checked that there is a meeting.
  const RoomMeeting& m = *meeting_;
  Json members = Json::array();
  for (const auto& member : m.members) members.push_back(memberJson(member, m.adminImid));
  // The device may have been removed from its own meeting; both mute values then read 0.
  const auto self = std::find_if(m.members.begin(), m.members.end(),
                                 [this](const auto& x) { return x.imid == device_.deviceUid; });
  return Json{{"conf_info",
               {{"conf_id", m.confId},
                {"lock_conf", 0},
                {"member_set", members},
                {"encrypt", 0},
                {"conf_connect_time_stamp", m.connectTimeMs},
                {"recording", m.recording},
                {"media_type", 2}}},
              {"conf_media",
               {{"mode", m.mode},
                {"gallery_page_index", m.pageIndex},
                {"gallery_page_num", m.pageCount},
                {"mute", self != m.members.end() ? self->mute : 0},
                {"video_mute", self != m.members.end() ? self->videoMute : 0},
                {"camera_zoom_size", m.zoom}}}}
      .dump();
}

void RoomDeviceService::releaseAnswers(bool reversed) {
  // Moved out before pushing, so an answer held during these pushes goes to a fresh list and not
  // into the one being walked. Holding itself stays switched on.
  auto held = std::move(held_);
  held_.clear();
  if (reversed) std::reverse(held.begin(), held.end());
  for (auto& packet : held) push_(std::move(packet));
}

TcpPacket RoomDeviceService::answerTo(const TcpCommand& command, int64_t funcId,
                                      int64_t funcSeq) const {
  std::string children;
  int64_t code = kOk;
  std::string data;
  if (funcId == 7) {
    for (int64_t id : device_.functions)
      children += "<func" + attr("func_id", std::to_string(id)) +
                  attr("func_name", "func_" + std::to_string(id)) + "/>";
    // A meeting takes precedence over a ringing call when both are set.
    if (meeting_) {
      code = 17001;
      data = velacord::base64::encode(meetingJson());
    } else if (ringing_) {
      code = 17004;
      Json set = Json::array();
      // Only the number of members is known, so the set is that many empty objects: 3 ringing
      // members give three.
      for (int64_t i = 0; i < ringingMembers_; ++i) set.push_back(Json::object());
      data = velacord::base64::encode(
          Json{{"conf_manage_notify",
                {{"action", "incoming"},
                 {"inviter", {{"imid", std::to_string(ringing_->imid)},
                              {"display_name", ringing_->displayName}}},
                 {"member_set", set}}}}
              .dump());
    }
  }
  return packet(command.version, funcId, funcSeq, code, data, children);
}

TcpPacket RoomDeviceService::packet(const std::string& version, int64_t funcId, int64_t funcSeq,
                                    int64_t code, const std::string& data,
                                    const std::string& children) const {
  std::string body = "<device" + attr("type", "3") + attr("func_id", std::to_string(funcId)) +
                     attr("func_type", "2") + attr("func_seq", std::to_string(funcSeq)) +
                     attr("func_fromuid", std::to_string(device_.deviceUid)) +
                     attr("res_code", std::to_string(code)) + attr("res_msg", "success");
  if (!data.empty()) body += attr("data", data);
  body += children.empty() ? "/>" : ">" + children + "</device>";
  TcpPacket packet;
  packet.superCommand = "device";
  packet.command = "event_notify";
  packet.version = version;
  // A packet without a current token carries an empty one.
  packet.heads = {{"auth_token", token_.value_or("")}};
  packet.body = std::move(body);
  // The packet's own code stays 200 even when res_code tells 17001 or 17004.
  packet.code = kOk;
  return packet;
}

}  // namespace service
