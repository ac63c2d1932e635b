#include "app/devices/link/conference_member.h"

#include "app/devices/link/global.h"
#include "app/devices/link/member_entity.h"
#include "app/services/base_wrapper_command.h"

namespace device_link {
namespace {

template <typename T>
Json value(const std::optional<T>& v) {
  return v ? Json(*v) : Json();
}
template <typename T>
Json value(const T& v) {
  return Json(v);
}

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

std::string orNull(const std::optional<std::string>& v) { return v ? *v : "null"; }

}  // namespace

int ConferenceMember::compareTo(const ConferenceMember& other) const {
  if (inCallState != other.inCallState) return rank(*this) - rank(other);
  if (inCallState == 1) return state < other.state ? -1 : (state > other.state ? 1 : 0);
  if (inCallState == 4) {
    // Two records of the device itself tie, so that sorting stays well-defined.
    if (imid == Global::deviceUid && other.imid == Global::deviceUid) return 0;
    if (imid == Global::deviceUid) return -1;
    if (other.imid == Global::deviceUid) return 1;
  }
  return 0;
}

Json ConferenceMember::toJson() const {
  Json out = Json::object();
  out["activeAndDing"] = value(activeAndDing);
  out["activeCount"] = value(activeCount);
  out["activePos"] = value(activePos);
  out["activeTime"] = value(activeTime);
  out["addressName"] = value(addressName);
  out["admin"] = value(admin);
  out["allDing"] = value(allDing);
  out["anonymous"] = value(anonymous);
  out["cameraMute"] = value(cameraMute);
  out["cameraMuteByInviter"] = value(cameraMuteByInviter);
  out["cancelReason"] = value(cancelReason);
  out["changeCount"] = value(changeCount);
  out["ciscoMember"] = value(ciscoMember);
  out["corpId"] = value(corpId);
  out["dept"] = value(dept);
  out["desktopOnline"] = value(desktopOnline);
  out["ding"] = value(ding);
  out["displayName"] = value(displayName);
  out["forwardPstnState"] = value(forwardPstnState);
  out["hasCameraAbility"] = value(hasCameraAbility);
  out["hasVideo"] = value(hasVideo);
  out["imid"] = value(imid);
  out["inCallState"] = value(inCallState);
  out["inCallStateForSort"] = value(inCallStateForSort);
  out["isActiveAndDing"] = value(isActiveAndDing);
  out["isLastActive"] = value(isLastActive);
  out["isScreenClone"] = value(isScreenClone);
  out["isSharing"] = value(isSharing);
  out["isSharingPause"] = value(isSharingPause);
  out["isSpeaking"] = value(isSpeaking);
  out["joinTime"] = value(joinTime);
  out["lastActive"] = value(lastActive);
  out["leaveReason"] = value(leaveReason);
  out["leaveTime"] = value(leaveTime);
  out["lid"] = value(lid);
  out["lowVersion5"] = value(lowVersion5);
  out["lowVersion6"] = value(lowVersion6);
  out["lowVersion61"] = value(lowVersion61);
  out["lowVersion8"] = value(lowVersion8);
  out["lowVersion81"] = value(lowVersion81);
  out["lowVersion84"] = value(lowVersion84);
  out["lowVersion85"] = value(lowVersion85);
  out["masterType"] = value(masterType);
  out["mediaDirection"] = value(mediaDirection);
  out["mediaType"] = value(mediaType);
  out["meetingRoom"] = value(meetingRoom);
  out["meetingRoomCanCall"] = value(meetingRoomCanCall);
  out["mobile"] = value(mobile);
  out["moniker"] = value(moniker);
  out["employee_name"] = value(employeeName);
  out["mute"] = value(mute);
  out["muteByInviter"] = value(muteByInviter);
  out["name"] = value(name);
  out["noResponseTime"] = value(noResponseTime);
  out["phoneNumber"] = value(phoneNumber);
  out["phoneNumberOrigin"] = value(phoneNumberOrigin);
  out["phoneType"] = value(phoneType);
  out["plat"] = value(plat);
  out["pstn"] = value(pstn);
  out["pstnMember"] = value(pstnMember);
  out["pstnReceipt"] = value(pstnReceipt);
  out["pstnTimestamp"] = value(pstnTimestamp);
  out["queryEmploeeInfo"] = value(queryEmploeeInfo);
  out["rejectReason"] = value(rejectReason);
  out["rejectTime"] = value(rejectTime);
  out["roomIdXp"] = value(roomIdXp);
  out["scene"] = value(scene);
  out["screenAllDing"] = value(screenAllDing);
  out["screenClone"] = value(screenClone);
  out["screenDing"] = value(screenDing);
  out["sharingPause"] = value(sharingPause);
  out["showName"] = value(showName);
  out["speaking"] = value(speaking);
  out["state"] = value(state);
  out["strangeNumber"] = value(strangeNumber);
  out["suggest"] = value(suggest);
  out["tel"] = value(tel);
  out["username"] = value(username);
  out["version"] = value(version);
  out["videoActiveWeight"] = value(videoActiveWeight);
  out["videoMedia"] = value(videoMedia);
  out["webMember"] = value(webMember);
  out["nick_name"] = value(nickName);
  return out;
}

std::string ConferenceMember::toString() const {
  return "ConferenceMember{imid: " + realText(imid) +
         "; incallState=" + std::to_string(inCallState) + "; employeeName=" + orNull(employeeName) +
         "; name=" + orNull(name) + "; displayName=" + orNull(displayName) +
         "; moniker=" + orNull(moniker) + "; nickName=" + orNull(nickName) +
         "; lid=" + orNull(lid) + "}";
}

std::string ConferenceMember::getShowName() const {
  return MemberNames::showName(imid, employeeName, name, moniker, nickName, lid, displayName, plat,
                               phoneNumber);
}

}  // namespace device_link
