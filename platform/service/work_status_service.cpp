/*
 * Answers set-status commands for one user from a list of statuses and a separate current status,
 * both held in memory. send applies the scenario switches and checks the heads and body size, then
 * apply picks a branch by the pair of req_type and op_type. A successful change is stored first,
 * then answered with 200, then announced through push_; a refused command gets a reply only.
 * current_ is a copy, not a pointer into statuses_, so editing or syncing a list entry leaves it
 * as it was.
 */
#include "platform/service/work_status_service.h"

#include <algorithm>
#include <cstdlib>

#include "platform/service/scenario_world.h"

namespace service {
namespace {

constexpr int64_t kOk = 200;
constexpr int64_t kBadRequest = 400;
constexpr int64_t kTooMany = 429;
constexpr size_t kMaxBody = 256 * 1024;

std::optional<std::string> headOf(const Heads& heads, std::string_view key) {
  for (const auto& [k, v] : heads)
    if (k == key) return v;
  return std::nullopt;
}

// Accepts plain digits only, so a sign, a space or an empty head counts as missing.
std::optional<int64_t> intHead(const TcpCommand& c, std::string_view key) {
  const auto text = headOf(c.heads, key);
  if (!text || text->empty()) return std::nullopt;
  int64_t value = 0;
  for (char ch : *text) {
    // The bound is tested before the next digit is added: 1000000 may still take one more, so the
    // largest result is 10000009, and value can't overflow.
    if (ch < '0' || ch > '9' || value > 1'000'000) return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  return value;
}

std::optional<std::string> attribute(const world_text::Attributes& attributes,
                                     std::string_view key) {
  for (const auto& [k, v] : attributes)
    if (k == key) return v;
  return std::nullopt;
}

// All the parameters are strings, so the compiler won't notice swapped arguments. endTime stays
// empty until started() fills it.
WorkStatusService::Json status(const std::string& id, const std::string& seq,
                               const std::string& sort, const std::string& icon,
                               const std::string& name, const std::string& nameEn,
                               const std::string& duration) {
  return WorkStatusService::Json{
      {"statusId", id},     {"icon", icon},      {"statusName", name},   {"defaultSeq", seq},
      {"fromApp", "1"},     {"customFlag", "1"}, {"duration", duration}, {"customTime", "0"},
      {"endTime", ""},      {"muteSwitch", "0"}, {"atmeSwitch", "0"},    {"followSwitch", "0"},
      {"sysSwitch", "0"},   {"timeDesCN", ""},   {"timeDesEN", ""},      {"statusNameEN", nameEn},
      {"statusSort", sort}, {"listHide", "0"}};
}

// A missing key and a value that isn't a string both read as empty, so JSON sent by a client can't
// make a lookup throw here.
std::string text(const WorkStatusService::Json& status, const char* key) {
  auto it = status.find(key);
  return it != status.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string attr(std::string_view name, std::string_view value) {
  return " " + std::string(name) + "=\"" + world_text::escapeAttribute(value) + "\"";
}

}  // namespace

WorkStatusService::WorkStatusService(int64_t hostUid, Reply reply, Push push,
                                     std::function<int64_t()> now)
    : hostUid_(hostUid), reply_(std::move(reply)), push_(std::move(push)), now_(std::move(now)) {}

// Works on its own copy and returns it with endTime set, in seconds; now_ gives milliseconds. One
// hour is the fallback for duration 2 and for values not listed below.
WorkStatusService::Json WorkStatusService::started(Json status) const {
  const int64_t now = now_() / 1000;
  int64_t end = now + 3600;
  const std::string flag = text(status, "customFlag");
  const std::string duration = text(status, "duration");
  if (flag == "2") {
    // Here customTime is the end itself, not a length; text without a leading number gives 0.
    end = std::strtoll(text(status, "customTime").c_str(), nullptr, 10);
  } else if (duration == "1") {
    end = now + 30 * 60;
  } else if (duration == "3") {
    end = now + 2 * 3600;
  } else if (duration == "4") {
    end = now + 4 * 3600;
  } else if (duration == "5") {
    // The end of the day, in the service's zone (UTC+8).
    constexpr int64_t kDay = 24 * 3600, kZone = 8 * 3600;
    // Shifting by the zone before rounding down finds local midnight. With now = 100000, the sum
    // 128800 rounds down to 86400, and the result is 86400 + 86400 - 28800 - 1 = 143999, which is
    // 23:59:59 in UTC+8.
    end = (now + kZone) / kDay * kDay + kDay - kZone - 1;
  }
  status["endTime"] = std::to_string(end);
  return status;
}

void WorkStatusService::seedDefaults() {
  statuses_ = {status("1", "1", "1", "ws02", "忙碌", "Busy", "2"),
               status("2", "2", "2", "ws03", "会议中", "In a meeting", "2"),
               status("3", "3", "3", "ws04", "休假中", "On leave", "5"),
               status("4", "4", "4", "ws05", "出差", "On a business trip", "5"),
               status("5", "5", "5", "ws06", "远程办公", "Working remotely", "4"),
               status(std::to_string(nextId_), "101", "0", "ws07", "专注写代码", "", "3"),
               status(std::to_string(nextId_ + 1), "101", "0", "ws08", "午休", "", "1")};
  // The last two entries used up two ids, so the counter must pass them before an add takes the
  // next.
  nextId_ += 2;
  statuses_[4]["muteSwitch"] = "1";
  current_ = started(statuses_[1]);
}

WorkStatusService::Json WorkStatusService::statusData() const {
  return Json{{"source", 0},
              {"onlineStatus", "1"},
              {"items", statuses_},
              {"choicedItem", current_ ? *current_ : Json::object()}};
}

// The pointer goes into statuses_, so don't keep it across an add or an erase.
WorkStatusService::Json* WorkStatusService::find(const std::string& statusId) {
  for (auto& s : statuses_)
    if (text(s, "statusId") == statusId) return &s;
  return nullptr;
}

void WorkStatusService::send(const TcpCommand& command) {
  // Silence wins over a forced code, and both come before the checks, so neither lets a command
  // change anything.
  if (silent_) return;
  if (code_) return reply_(command, *code_, {});
  const auto uid = intHead(command, "uid");
  const auto reqType = intHead(command, "req_type");
  const auto opType = intHead(command, "op_type");
  if (!uid || *uid != hostUid_ || !reqType || !opType || command.body.size() > kMaxBody)
    return reply_(command, kBadRequest, "bad set-status command");
  apply(command, *reqType, *opType);
}

std::string WorkStatusService::contactOf(const Json& status) const {
  return "<contact" + attr("imid", std::to_string(hostUid_)) +
         attr("statusId", text(status, "statusId")) +
         attr("data", world_text::base64(status.dump())) + "/>";
}

void WorkStatusService::pushNotify(int64_t reqType, int64_t opType, const std::string& contacts) {
  TcpPacket packet;
  packet.superCommand = "contact";
  packet.command = "state_set_notify";
  packet.version = "4.0";
  packet.heads = {{"uid", std::to_string(hostUid_)},
                  {"req_type", std::to_string(reqType)},
                  {"op_type", std::to_string(opType)}};
  packet.body = "<contacts>" + contacts + "</contacts>";
  packet.code = kOk;
  // Counted before push_ runs, so code called from there already sees this notify included.
  ++pushed_;
  push_(std::move(packet));
}

// Each branch that refuses must return before the shared reply and notify at the end, or the
// client would get two replies.
void WorkStatusService::apply(const TcpCommand& command, int64_t reqType, int64_t opType) {
  const auto contacts = world_text::elementsOf(command.body, "contact");
  if (reqType == 3 && opType == 3) {
    std::string changed;
    for (const auto& contact : contacts) {
      const std::string id = attribute(contact, "statusId").value_or("");
      const std::string seq = attribute(contact, "defaultSeq").value_or("");
      const std::string on = attribute(contact, "sysSwitch").value_or("0");
      // Both id and defaultSeq must match before the switch is stored, but each contact goes into
      // the notify either way. An empty list is still answered with 200.
      if (Json* s = find(id); s && text(*s, "defaultSeq") == seq) (*s)["sysSwitch"] = on;
      changed += "<contact" + attr("imid", std::to_string(hostUid_)) + attr("statusId", id) +
                 attr("defaultSeq", seq) + attr("sysSwitch", on) + "/>";
    }
    reply_(command, kOk, {});
    return pushNotify(reqType, opType, changed);
  }
  if (contacts.size() != 1) return reply_(command, kBadRequest, "one contact expected");
  const auto data = world_text::fromBase64(attribute(contacts[0], "data").value_or(""));
  // With exceptions off, a parse error gives a discarded value. That and the null used for
  // undecodable data both fail the object check below.
  Json item = data ? Json::parse(*data, nullptr, false) : Json();
  if (!item.is_object()) return reply_(command, kBadRequest, "contact data is no status");
  const std::string id = attribute(contacts[0], "statusId").value_or("");
  if (reqType == 1 && opType == 3) {
    item = started(std::move(item));
    current_ = item;
  } else if (reqType == 1 && opType == 2) {
    current_.reset();
  } else if (reqType == 2 && opType == 1) {
    // Checked before nextId_ moves on, so a refused add uses up no id.
    if (statuses_.size() >= kMaxStatuses) return reply_(command, kTooMany, "too many statuses");
    item["statusId"] = std::to_string(nextId_++);
    statuses_.push_back(item);
  } else if (reqType == 2 && opType == 2) {
    // Removing an id that isn't in the list is no error: it gets 200 and a notify as well.
    std::erase_if(statuses_, [&id](const Json& s) { return text(s, "statusId") == id; });
    // Without this the current status would go on naming an entry that was just removed.
    if (current_ && text(*current_, "statusId") == id) current_.reset();
  } else if (reqType == 2 && opType == 3) {
    Json* s = find(id);
    if (!s) return reply_(command, kBadRequest, "no status " + id);
    *s = item;
    (*s)["statusId"] = id;
  } else {
    return reply_(command, kBadRequest, "unknown set-status kind");
  }
  // The reply goes out before the notify, an order the tests rely on.
  reply_(command, kOk, {});
  pushNotify(reqType, opType, contactOf(item));
}

}  // namespace service
