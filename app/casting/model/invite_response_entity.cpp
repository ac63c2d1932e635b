/*
 * Turns the answer to a room invitation into typed data and translates device states for the
 * casting page. The constructor reads the head fields first, then the optional XML body, whose
 * children fill the inviter and the list of rooms with their devices. deviceStatus later searches
 * those rooms and passes the raw state it finds through transInviteResponseState2Status.
 * ConfDeviceStatusChange is separate from the parsing and just writes its own fields as JSON for
 * the host.
 */
#include "app/casting/model/invite_response_entity.h"

#include "app/meeting/channels/signalling_reader.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/model/data/xml_element.h"

namespace {

// A missing text attribute reads as "null".
std::string textOf(const XmlElement& e, const char* name) { return e.attribute(name).value_or("null"); }

// An absent or empty attribute counts as 0, while other text must be a number to its last
// character: "12" gives 12, but "12a" stops after two of three characters and throws.
int64_t numberOf(const XmlElement& e, const char* name) {
  const auto text = e.attribute(name);
  if (!text || text->empty()) return 0;
  size_t used = 0;
  int64_t value = 0;
  try {
    value = std::stoll(*text, &used);
  } catch (const std::exception&) {
    // Text with no leading number, or one too large for the type, ends up here. Since the text is
    // not empty, a count of 0 differs from its size, so the check below reports it like trailing
    // garbage.
    used = 0;
  }
  if (used != text->size())
    throw SignallingFormatError("invite answer: \"" + std::string(name) + "\" is no number: " + *text);
  return value;
}

std::string memberText(const MemberPtr& m) {
  return m ? "{imid: " + std::to_string(m->uid) + ", name: " + m->displayName + "}" : "null";
}

}  // namespace

std::string invite::RoomInfo::toString() const {
  std::string devicesText;
  for (const auto& d : devices)
    devicesText += (devicesText.empty() ? "" : ", ") + memberText(d.member);
  return "RoomInfo{roomId: " + std::to_string(roomId) + ", displayName: " + displayName +
         ", location: " + location + ", devices: [" + devicesText + "]}";
}

InviteResponseEntity::InviteResponseEntity(const BaseResponse& answer) : BaseWrapperNotifyResponse(answer) {
  const HeadReader h(responseHead);
  uid = h.integer("uid");
  cid = h.integer("cid");
  plat = h.text("plat");
  inviteId = h.text("invite_id");
  pin = h.text("pin");
  referFrom = h.text("refer_from");
  // The head fields are already set at this point, so an answer without a body is still valid and
  // simply has no rooms.
  if (!commandBody || commandBody->empty()) return;
  XmlElement root;
  try {
    root = XmlElement::parse(*commandBody);
  } catch (const MeetingFormatError& e) {
    // Rethrown as the type numberOf uses, so a caller handles one error type for a broken body and
    // a broken number.
    throw SignallingFormatError(std::string("invite answer: ") + e.what());
  }
  // Elements with other names are skipped. Rooms add up in document order, whereas a repeated
  // inviter replaces the earlier one.
  for (const XmlElement& child : root.children) {
    if (child.name == "inviter") {
      inviter = ConferenceMember::create(numberOf(child, "imid"), std::nullopt, textOf(child, "name"));
    } else if (child.name == "room_info") {
      invite::RoomInfo room;
      room.roomId = numberOf(child, "room_id");
      room.displayName = textOf(child, "display_name");
      room.location = textOf(child, "location");
      for (const XmlElement& d : child.children) {
        if (d.name != "device") continue;
        auto member = ConferenceMember::create(numberOf(d, "imid"), std::nullopt, textOf(d, "name"));
        member->plat = textOf(d, "plat");
        member->phone = textOf(d, "phone");
        const auto state = d.attribute("state");
        // An absent or empty state has to stay absent. Through numberOf it would become 0, which
        // translates to status 1 instead of 0.
        room.devices.push_back({member, state && !state->empty() ? std::optional(numberOf(d, "state")) : std::nullopt});
      }
      roomInfos.push_back(std::move(room));
    }
  }
}

// The first match in room order wins. A device found without a state is passed on as -1, which the
// translation maps to 0, the same result as for a device not found.
int64_t InviteResponseEntity::deviceStatus(int64_t imid) const {
  for (const auto& room : roomInfos)
    for (const auto& d : room.devices)
      if (d.member && d.member->uid == imid) return transInviteResponseState2Status(d.state.value_or(-1));
  return 0;
}

std::string InviteResponseEntity::toString() const {
  std::string rooms;
  for (const auto& r : roomInfos) rooms += (rooms.empty() ? "" : ", ") + r.toString();
  return "InviteResponseEntity{uid: " + std::to_string(uid) + ", cid: " + std::to_string(cid) +
         ", plat: " + plat.value_or("null") + ", inviteId: " + inviteId.value_or("null") +
         ", pin: " + pin.value_or("null") + ", referFrom: " + referFrom.value_or("null") +
         ", inviter: " + memberText(inviter) + ", roomInfos: [" + rooms + "]}";
}

// The mapping cannot be reversed, because states 2 and 7 both give 8. Numbers not listed,
// including negative ones, give 0.
int64_t transInviteResponseState2Status(int64_t state) {
  switch (state) {
    case 0: return 1;
    case 1: return 6;
    case 2: return 8;
    case 3: return 2;
    case 4: return 9;
    case 5: return 11;
    case 6: return 10;
    case 7: return 8;
    case 8: return 12;
    case 9: return 4;
    default: return 0;
  }
}

nlohmann::ordered_json ConfDeviceStatusChange::toJson() const {
  using Json = nlohmann::ordered_json;
  // Created as an array up front so that no members are written as [] and not as null.
  Json list = Json::array();
  for (const auto& m : members) {
    Json member = Json::object();
    if (m.imid) member["imid"] = *m.imid;
    member["status"] = m.status;
    list.push_back(std::move(member));
  }
  // Members are written in insertion order, so the optional ones are added between "code" and
  // "self_invite" to keep their place.
  Json out = {{"code", code}};
  if (cid) out["cid"] = *cid;
  if (invite_id) out["invite_id"] = *invite_id;
  out["self_invite"] = self_invite;
  out["members"] = std::move(list);
  return out;
}
