// The scenario world's meeting-room invitations from the casting side: the
// room's devices ring as invited members of the conference (when there is
// one), the answer names the room and its devices, and every device
// acknowledges at once with "invite_ack" "join".
#include <string>
#include <vector>

#include "platform/service/scenario_world.h"

namespace service {

using world_text::decimal;
using world_text::textHead;

namespace {

// Thrown for a command whose cid, room or devices cannot be used as sent.
constexpr int64_t kBadRequest = 400;
constexpr int64_t kTooLarge = 413;
constexpr int64_t kNotAMember = 403;
// The most devices one invitation may carry: 32 pass, 33 are refused.
constexpr size_t kMaxDevices = 32;

// The tags named `name` of an XML body, each as its text up to ">".
std::vector<std::string> tagsNamed(const std::string& body, const std::string& name) {
  // For "device", the body <device imid="7" plat="mac"/> yields the text from the space after the
  // name up to the slash. That leading space is kept on purpose, since attributeIn looks for a
  // space before each attribute name.
  std::vector<std::string> out;
  const std::string open = "<" + name;
  for (size_t at = body.find(open); at != std::string::npos; at = body.find(open, at + 1)) {
    const size_t after = at + open.size();
    // The name must end here, so asking for "device" passes over <devices>. The search then goes
    // on one character after this match.
    if (after < body.size() && body[after] != ' ' && body[after] != '/' && body[after] != '>') continue;
    const size_t end = body.find('>', after);
    // A tag that is never closed ends the search; the tags found before it still count.
    if (end == std::string::npos) break;
    out.push_back(body.substr(after, end - after));
  }
  return out;
}

std::string attributeIn(const std::string& tag, const std::string& name) {
  // The leading space keeps a search for "id" from matching inside "room_id". In the text imid="7"
  // with its space in front, the key is 7 characters long, so the value starts at index 7 and ends
  // before the quote at 8.
  const std::string key = " " + name + "=\"";
  const size_t at = tag.find(key);
  // A missing attribute, an unclosed value and an empty value all come back as empty text.
  if (at == std::string::npos) return {};
  const size_t end = tag.find('"', at + key.size());
  return end == std::string::npos ? std::string() : tag.substr(at + key.size(), end - at - key.size());
}

std::string attr(const std::string& name, const std::string& value) { return " " + name + "=\"" + value + "\""; }

}  // namespace

// Checks the command, marks the devices as invited, replies, then joins and acknowledges them one
// by one. The device tags are all read before a member changes, so a device without a usable imid
// leaves the conference as it was.
void ScenarioWorld::onInvite(const TcpCommand& c) {
  const auto cid = decimal(textHead(c, "cid"));
  if (!cid) throw CommandRefused(kBadRequest, "cid is no number");
  const std::vector<std::string> rooms = tagsNamed(c.body, "room_info");
  if (rooms.size() != 1) throw CommandRefused(kBadRequest, "one room_info expected");
  struct Device {
    int64_t uid;
    std::string plat;
  };
  std::vector<Device> devices;
  for (const std::string& tag : tagsNamed(c.body, "device")) {
    const auto uid = decimal(attributeIn(tag, "imid"));
    if (!uid || *uid <= 0) throw CommandRefused(kBadRequest, "device without imid");
    devices.push_back({*uid, attributeIn(tag, "plat")});
  }
  // Between 1 and 32 devices are accepted; both ends of the range share this refusal.
  if (devices.empty() || devices.size() > kMaxDevices) throw CommandRefused(kBadRequest, "no devices");

  // Devices join a running conference as invited members first.
  WorldConference* conf = *cid ? &requireConference(*cid) : nullptr;
  // A cid of 0 means there is no conference: the membership steps are skipped, while the reply and
  // the acknowledgements still go out with cid "0".
  if (conf) {
    // Only a member in the meeting brings a room into it.
    const WorldMember* self = conf->member(hostUid_);
    if (!self || self->state != MemberState::joined) throw CommandRefused(kNotAMember, "not in the conference");
  }
  if (conf) {
    for (const Device& d : devices) {
      // A device that is already a member is reused, so a uid listed twice does not add a second
      // entry. The member limit is checked only for a device that needs a new one.
      if (WorldMember* m = conf->member(d.uid)) {
        m->state = MemberState::invited;
      } else {
        if (conf->members.size() >= kMaxMembers) throw CommandRefused(kTooLarge, "conference is full");
        conf->members.push_back(WorldMember{d.uid});
      }
    }
  }
  const std::string inviteId = textHead(c, "invite_id");
  // Valid because exactly one room_info was required above.
  const std::string& room = rooms.front();
  std::string body = "<conference><inviter" + attr("imid", std::to_string(hostUid_)) + attr("name", "") + "/>" +
                     "<room_info" + attr("room_id", attributeIn(room, "room_id")) +
                     attr("display_name", attributeIn(room, "display_name")) +
                     attr("location", attributeIn(room, "location")) + ">";
  for (const Device& d : devices)
    body += "<device" + attr("imid", std::to_string(d.uid)) + attr("plat", d.plat) + attr("phone", "0") +
            attr("state", "1") + "/>";
  body += "</room_info></conference>";
  reply(c, 200, body,
        {{"uid", std::to_string(hostUid_)},
         {"cid", std::to_string(*cid)},
         {"plat", platOf(hostUid_)},
         {"invite_id", inviteId},
         {"pin", textHead(c, "pin")},
         {"refer_from", textHead(c, "refer_from")}});
  // Runs after the reply, so the inviter is told of the room before its devices answer. Each push
  // goes to the host's user, with the device as "uid" and the host as "inviter".
  for (const Device& d : devices) {
    if (conf)
      if (WorldMember* m = conf->member(d.uid)) m->state = MemberState::joined;
    pushTo(hostUid_, TcpPacket{.superCommand = "multimedia",
                               .command = "invite_ack",
                               .version = "9.8",
                               .heads = {{"action", "join"},
                                         {"cid", std::to_string(*cid)},
                                         {"invite_id", inviteId},
                                         {"inviter", std::to_string(hostUid_)},
                                         {"uid", std::to_string(d.uid)},
                                         {"plat", d.plat}}});
  }
}

}  // namespace service
