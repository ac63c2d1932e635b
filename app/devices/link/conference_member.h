#pragma once
// A member of the meeting on the linked device: the link module's own record,
// never converted into the meeting services' ConferenceMember. Equal (and
// hashed) by imid.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace device_link {

using Json = nlohmann::ordered_json;

class ConferenceMember {
 public:
  explicit ConferenceMember(double imid = 0) : imid(imid) {}

  // Negative when this member comes first: by in-call state rank; members
  // being called by their call progress; the device's own member first among
  // those in the call.
  int compareTo(const ConferenceMember& other) const;
  // Every field under its name (83 keys), absent values as null.
  Json toJson() const;
  // "ConferenceMember{imid: …; incallState=…; employeeName=…; …}".
  std::string toString() const;
  std::string getShowName() const;
  // Only a phone member ("pstn") has no camera.
  bool hasNoCameraAbility() const { return isPstn(plat); }

  static bool isCiscoMember(const std::optional<std::string>& plat) { return plat == "cisco"; }
  static bool isWebMember(const std::optional<std::string>& plat) { return plat == "webim"; }
  static bool isPstn(const std::optional<std::string>& plat) { return plat == "pstn"; }

  bool operator==(const ConferenceMember& other) const { return imid == other.imid; }

  bool activeAndDing = false;
  int64_t activeCount = 0;
  int64_t activePos = -1;
  int64_t activeTime = 0;
  std::string addressName;
  bool admin = false;
  bool allDing = false;
  std::optional<bool> anonymous;
  int64_t cameraMute = 0;
  std::optional<bool> cameraMuteByInviter;
  std::optional<int64_t> cancelReason;
  std::optional<int64_t> changeCount;
  std::optional<bool> ciscoMember;
  std::optional<int64_t> corpId;
  std::optional<std::string> dept;
  std::optional<bool> desktopOnline;
  std::optional<bool> ding;
  std::optional<std::string> displayName;
  std::optional<int64_t> forwardPstnState;
  std::optional<bool> hasCameraAbility;
  std::optional<bool> hasVideo;
  double imid = 0;
  int64_t inCallState = 0;
  std::optional<int64_t> inCallStateForSort;
  std::optional<bool> isActiveAndDing;
  std::optional<bool> isLastActive;
  bool isScreenClone = false;
  std::optional<bool> isSharing;
  std::optional<bool> isSharingPause;
  std::optional<bool> isSpeaking;
  int64_t joinTime = 0;
  std::optional<bool> lastActive;
  std::optional<int64_t> leaveReason;
  int64_t leaveTime = 0;
  std::optional<std::string> lid;
  std::optional<bool> lowVersion5;
  std::optional<bool> lowVersion6;
  std::optional<bool> lowVersion61;
  std::optional<bool> lowVersion8;
  std::optional<bool> lowVersion81;
  std::optional<bool> lowVersion84;
  std::optional<bool> lowVersion85;
  std::optional<int64_t> masterType;
  std::optional<int64_t> mediaDirection;
  std::optional<int64_t> mediaType;
  std::optional<bool> meetingRoom;
  std::optional<bool> meetingRoomCanCall;
  std::optional<std::string> mobile;
  std::optional<std::string> moniker;
  std::optional<std::string> employeeName;
  int64_t mute = 0;
  std::optional<bool> muteByInviter;
  std::optional<std::string> name;
  int64_t noResponseTime = 0;
  std::optional<std::string> phoneNumber;
  std::optional<std::string> phoneNumberOrigin;
  std::optional<int64_t> phoneType;
  std::optional<std::string> plat;
  std::optional<bool> pstn;
  std::optional<bool> pstnMember;
  std::optional<bool> pstnReceipt;
  std::optional<int64_t> pstnTimestamp;
  std::optional<bool> queryEmploeeInfo;
  std::optional<int64_t> rejectReason;
  int64_t rejectTime = 0;
  std::optional<std::string> roomIdXp;
  std::optional<std::string> scene;
  std::optional<bool> screenAllDing;
  std::optional<bool> screenClone;
  std::optional<bool> screenDing;
  std::optional<bool> sharingPause;
  std::optional<std::string> showName;
  std::optional<bool> speaking;
  int64_t state = 0;
  std::optional<bool> strangeNumber;
  std::optional<bool> suggest;
  std::optional<std::string> tel;
  std::optional<std::string> username;
  std::optional<std::string> version;
  std::optional<int64_t> videoActiveWeight;
  std::optional<bool> videoMedia;
  std::optional<bool> webMember;
  std::optional<std::string> nickName;
};

// The device's member form: every field under its name (83 keys, the record's
// toJson), absent values as null.
Json qe_tv_conference_member(const ConferenceMember& member);

}  // namespace device_link

template <>
struct std::hash<device_link::ConferenceMember> {
  size_t operator()(const device_link::ConferenceMember& m) const noexcept {
    return std::hash<double>()(m.imid);
  }
};
