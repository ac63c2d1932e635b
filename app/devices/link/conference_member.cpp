/*
 * Gives a conference member its place in a sorted list, its JSON record, its text form and the
 * name to show. Comparison goes by call state and looks at further fields only between members in
 * the same state. It also reads the device's own uid from Global, so that uid must not change
 * while a list is being sorted.
 */
#include "app/devices/link/conference_member.h"

#include "app/devices/link/global.h"
#include "app/devices/link/member_entity.h"
#include "app/services/base_wrapper_command.h"

namespace device_link {
namespace {

// Chosen over the plain overload below for optional fields, as the more specialised template. An
// empty optional becomes JSON null, so its key is still written.
template <typename T>
Json value(const std::optional<T>& v) {
  return v ? Json(*v) : Json();
}
// Takes the fields that always hold a value, which lets the record below treat both kinds alike.
template <typename T>
Json value(const T& v) {
  return Json(v);
}

// Maps a call state to its place in the list, where a smaller rank comes first. The state numbers
// themselves are not in display order: 4 ranks 0 while 3 ranks 8. A state not listed gets 9 and
// goes to the end.
int rank(const ConferenceMember& m) {
  switch (m.inCallState) {
    case 4:
      return 0;
    case 1:
      return m.state == 1 ? 6 : 1;
    case 10002:
      return 2;
    case 101:
      return 3;
    case 2:
      return 4;
    case 10001:
      return 5;
    case 100:
      return 6;
    case 6:
      return 7;
    case 3:
      return 8;
    default:
      return 9;
  }
}

// For text output only: a missing value and a text that reads "null" look the same, unlike in the
// JSON record.
std::string orNull(const std::optional<std::string>& v) { return v ? *v : "null"; }

}  // namespace

// Negative when this member goes before the other, positive when after, 0 for a tie.
int ConferenceMember::compareTo(const ConferenceMember& other) const {
  // Only the sign matters to callers, as the size varies: state 4 against state 3 gives 0 - 8 =
  // -8. Ranks stay within 0 to 9, so the subtraction cannot overflow. Two different unlisted
  // states both rank 9 and tie.
  if (inCallState != other.inCallState) return rank(*this) - rank(other);
  if (inCallState == 1) return state < other.state ? -1 : (state > other.state ? 1 : 0);
  if (inCallState == 4) {
    // Two records of the device itself tie, so that sorting stays well-defined.
    if (imid == Global::deviceUid && other.imid == Global::deviceUid) return 0;
    // Among members in state 4 the device's own record goes first, whichever side of the
    // comparison it is on; hence the mirrored check on the next line.
    if (imid == Global::deviceUid) return -1;
    if (other.imid == Global::deviceUid) return 1;
  }
  // A tie does not mean the same member, since no name or id is compared here. Only a stable sort
  // keeps tied members in their earlier order.
  return 0;
}

Json ConferenceMember::toJson() const { return qe_tv_conference_member(*this); }

// Writes each key, with null for a missing optional, so a reader can count on the full set.
Json qe_tv_conference_member(const ConferenceMember& m) {
  Json out = Json::object();
  out["activeAndDing"] = value(m.activeAndDing);
  out["activeCount"] = value(m.activeCount);
  out["activePos"] = value(m.activePos);
  out["activeTime"] = value(m.activeTime);
  out["addressName"] = value(m.addressName);
  out["admin"] = value(m.admin);
  out["allDing"] = value(m.allDing);
  out["anonymous"] = value(m.anonymous);
  out["cameraMute"] = value(m.cameraMute);
  out["cameraMuteByInviter"] = value(m.cameraMuteByInviter);
  out["cancelReason"] = value(m.cancelReason);
  out["changeCount"] = value(m.changeCount);
  out["ciscoMember"] = value(m.ciscoMember);
  out["corpId"] = value(m.corpId);
  out["dept"] = value(m.dept);
  out["desktopOnline"] = value(m.desktopOnline);
  out["ding"] = value(m.ding);
  out["displayName"] = value(m.displayName);
  out["forwardPstnState"] = value(m.forwardPstnState);
  out["hasCameraAbility"] = value(m.hasCameraAbility);
  out["hasVideo"] = value(m.hasVideo);
  out["imid"] = value(m.imid);
  out["inCallState"] = value(m.inCallState);
  out["inCallStateForSort"] = value(m.inCallStateForSort);
  // Several keys come in pairs with and without "is", such as speaking and isSpeaking. Each is
  // copied from its own field, and nothing here makes the two agree.
  out["isActiveAndDing"] = value(m.isActiveAndDing);
  out["isLastActive"] = value(m.isLastActive);
  out["isScreenClone"] = value(m.isScreenClone);
  out["isSharing"] = value(m.isSharing);
  out["isSharingPause"] = value(m.isSharingPause);
  out["isSpeaking"] = value(m.isSpeaking);
  out["joinTime"] = value(m.joinTime);
  out["lastActive"] = value(m.lastActive);
  out["leaveReason"] = value(m.leaveReason);
  out["leaveTime"] = value(m.leaveTime);
  out["lid"] = value(m.lid);
  out["lowVersion5"] = value(m.lowVersion5);
  out["lowVersion6"] = value(m.lowVersion6);
  out["lowVersion61"] = value(m.lowVersion61);
  out["lowVersion8"] = value(m.lowVersion8);
  out["lowVersion81"] = value(m.lowVersion81);
  out["lowVersion84"] = value(m.lowVersion84);
  out["lowVersion85"] = value(m.lowVersion85);
  out["masterType"] = value(m.masterType);
  out["mediaDirection"] = value(m.mediaDirection);
  out["mediaType"] = value(m.mediaType);
  out["meetingRoom"] = value(m.meetingRoom);
  out["meetingRoomCanCall"] = value(m.meetingRoomCanCall);
  out["mobile"] = value(m.mobile);
  out["moniker"] = value(m.moniker);
  // This key and nick_name at the end use underscores while the others repeat the field's name, so
  // the keys cannot be derived from the field names by one rule.
  out["employee_name"] = value(m.employeeName);
  out["mute"] = value(m.mute);
  out["muteByInviter"] = value(m.muteByInviter);
  out["name"] = value(m.name);
  out["noResponseTime"] = value(m.noResponseTime);
  out["phoneNumber"] = value(m.phoneNumber);
  out["phoneNumberOrigin"] = value(m.phoneNumberOrigin);
  out["phoneType"] = value(m.phoneType);
  out["plat"] = value(m.plat);
  out["pstn"] = value(m.pstn);
  out["pstnMember"] = value(m.pstnMember);
  out["pstnReceipt"] = value(m.pstnReceipt);
  out["pstnTimestamp"] = value(m.pstnTimestamp);
  out["queryEmploeeInfo"] = value(m.queryEmploeeInfo);
  out["rejectReason"] = value(m.rejectReason);
  out["rejectTime"] = value(m.rejectTime);
  out["roomIdXp"] = value(m.roomIdXp);
  out["scene"] = value(m.scene);
  out["screenAllDing"] = value(m.screenAllDing);
  out["screenClone"] = value(m.screenClone);
  out["screenDing"] = value(m.screenDing);
  out["sharingPause"] = value(m.sharingPause);
  out["showName"] = value(m.showName);
  out["speaking"] = value(m.speaking);
  out["state"] = value(m.state);
  out["strangeNumber"] = value(m.strangeNumber);
  out["suggest"] = value(m.suggest);
  out["tel"] = value(m.tel);
  out["username"] = value(m.username);
  out["version"] = value(m.version);
  out["videoActiveWeight"] = value(m.videoActiveWeight);
  out["videoMedia"] = value(m.videoMedia);
  out["webMember"] = value(m.webMember);
  out["nick_name"] = value(m.nickName);
  return out;
}

// Lists the id, the call state and the name candidates, which shows what getShowName had to choose
// from. A missing name appears as, for example, "moniker=null".
std::string ConferenceMember::toString() const {
  return "ConferenceMember{imid: " + realText(imid) +
         "; incallState=" + std::to_string(inCallState) + "; employeeName=" + orNull(employeeName) +
         "; name=" + orNull(name) + "; displayName=" + orNull(displayName) +
         "; moniker=" + orNull(moniker) + "; nickName=" + orNull(nickName) +
         "; lid=" + orNull(lid) + "}";
}

// The choice among the names is made in MemberNames::showName. Several arguments share the same
// optional text type, so two swapped by mistake would still compile and show another name.
std::string ConferenceMember::getShowName() const {
  return MemberNames::showName(imid, employeeName, name, moniker, nickName, lid, displayName, plat,
                               phoneNumber);
}

}  // namespace device_link
