#pragma once
// The holders of the current-conference model: one immutable record per
// aspect a control watches. A holder is replaced, never changed, and holders
// compare by identity, so assigning a new one (even with the same value)
// rebuilds exactly the controls that watch it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/devices/link/conference_member.h"

namespace device_link {

template <typename T>
using Held = std::shared_ptr<const T>;

template <typename T, typename... Args>
Held<T> hold(Args&&... args) {
  return std::make_shared<const T>(T{std::forward<Args>(args)...});
}

struct MinVolumeState {
  int64_t minVolume = 0;
};
struct MuteState {
  bool isMute = false;
};
struct CameraMuteState {
  bool isCameraMute = false;
};
// Not the meeting's member list: this one holds the link module's members.
struct ConfMembersState {
  std::vector<ConferenceMember> members;
  // The members in the meeting (inCallState 4).
  std::vector<ConferenceMember> getInCallMemberList() const;
};
struct ConfLockState {
  bool isLock = false;
};
struct AdminState {
  double imid = 0;
};
struct AllDingState {
  double imid = 0;
  int64_t masterType = 1;
};
// The device reports its own pin as two loose values, either of which may be
// missing or no number; such a half stays none and matches no member.
struct LocalDingState {
  std::optional<double> imid = 0.0;
  std::optional<int64_t> masterType = 1;
};
struct ShowDingState {
  double imid = 0;
};
struct CurModeState {
  std::string mode;
};
struct CurPageState {
  int64_t curPage = 1;
};
struct MaxPageState {
  int64_t maxPage = 1;
};
// -1 unsupported, 0 off, 1 on.
struct AutoFocusState {
  int64_t state = -1;
};
struct AutoTraceState {
  int64_t state = -1;
};
struct AutoFocusTraceState {
  int64_t autoFocus = -1;
  int64_t autoTrace = -1;
};
struct RoomNameState {
  std::string roomName;
};
struct EncryptState {
  bool isEncrypt = false;
};
struct CallDurationState {
  std::string duration;
};
struct HideInfoBarState {
  bool isHide = false;
};
struct PinState {
  std::string pin;
};
// Milliseconds since the epoch; 0 not reported.
struct ConfConnectTimeState {
  int64_t timeStamp = 0;
};
struct ZoomInState {
  bool enable = false;
};
struct ZoomOutState {
  bool enable = false;
};
struct UpEnableState {
  bool enable = false;
};
struct DownEnableState {
  bool enable = false;
};
struct LeftEnableState {
  bool enable = false;
};
struct RightEnableState {
  bool enable = false;
};
// -1 not reported, 1 double screen.
struct DoubleScreenState {
  int64_t state = -1;
};
struct BatchCallEnableFlagState {
  int64_t flag = 0;
};
struct BatchCallShowTipsThresholdLimit {
  int64_t limit = 100;
};
struct SharingMemberState {
  std::optional<ConferenceMember> member;
};
// 1 disabled.
struct DisablePtzState {
  int64_t state = 0;
};
// 1 recording.
struct SmartRecordState {
  int64_t state = 0;
};
// 1 shown.
struct ShowRecordingEntryState {
  int64_t state = 0;
};
struct HasClickedAskRecordState {
  bool clicked = false;
};
// -1 not reported, 1 on.
struct ChatPopState {
  int64_t state = 1;
};

}  // namespace device_link
