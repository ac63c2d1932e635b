// The current-conference model: microphone and camera notifies of members.
#include <algorithm>

#include "app/devices/models/cur_conf_info_model.h"
#include "app/devices/models/member_ids.h"
#include "app/services/log_utils.h"

namespace device_link {
namespace {

constexpr char kTag[] = "CurConfInfoModel";

// Codes 1 and 2 both count as off, and any other number counts as on: isOff(2) is true, isOff(0)
// is false.
bool isOff(int64_t code) { return code == 1 || code == 2; }

}  // namespace

void CurConfInfoModel::_changeConfMemberMuteState(const ConfManageNotifyBean& notify,
                                                  int64_t code) {
  if (!notify.memberSet || notify.memberSet->empty()) {
    LogUtils::e(kTag, "changeConfMemberMuteState::notify is null");
    return;
  }
  LogUtils::i(kTag, "changeConfMemberMuteState::" + std::to_string(code));
  // The held list is const, so the changes go into a copy. _updateConfMemberList publishes that
  // copy once after the loop, rather than once per member.
  std::vector<ConferenceMember> members = confMembersState->members;
  for (const MemberEntity& m : *notify.memberSet) {
    const auto id = memberId(m);
    if (isLinkedDevice(id)) {
      // Holders compare by identity, so a new one is made here only when the value differs. An
      // equal replacement would rebuild the controls that watch it for nothing.
      if (isOff(code) != muteState->isMute) muteState = hold<MuteState>(isOff(code));
      // A microphone notify that comes before the member list was queried is remembered in this
      // flag. _resetState clears it together with hasQueriedMemberList.
      if (!hasQueriedMemberList &&
          (notify.action == "microphone_close" || notify.action == "microphone_open")) {
        needSyncPreConfMuteState = true;
        LogUtils::w(kTag, "_changeConfMemberMuteState::needSyncPreConfMuteState=true");
      }
    }
    // An entry without an id has nothing to match, and reading *id below would be undefined. The
    // check must stay ahead of the search.
    if (!id) continue;
    const auto first = std::find_if(members.begin(), members.end(),
                                    [&](const ConferenceMember& c) { return c.imid == *id; });
    // The member's own value wins over the code of the notify: with code 1 and m.mute 0 the member
    // gets 0, while an entry without a value gets 1. A member not in the list is ignored, not
    // added.
    if (first != members.end()) first->mute = m.mute.value_or(code);
  }
  _updateConfMemberList(std::move(members));
}

void CurConfInfoModel::_changeConfMemberCameraMuteState(const ConfManageNotifyBean& notify,
                                                        int64_t code) {
  if (!notify.memberSet || notify.memberSet->empty()) {
    LogUtils::e(kTag, "changeConfMemberCameraMuteState::notify is null");
    return;
  }
  LogUtils::i(kTag, "changeConfMemberCameraMuteState::" + std::to_string(code));
  std::vector<ConferenceMember> members = confMembersState->members;
  for (const MemberEntity& m : *notify.memberSet) {
    const auto id = memberId(m);
    if (isLinkedDevice(id)) {
      // The device's own holder follows the code of the notify, not the entry's videoMute. It is
      // replaced on each such entry, even with an equal value.
      cameraMuteState = hold<CameraMuteState>(isOff(code));
      if (!hasQueriedMemberList &&
          (notify.action == "camera_close" || notify.action == "camera_open")) {
        needSyncPreConfCameraMuteState = true;
        LogUtils::w(kTag, "_changeConfMemberCameraMuteState::needSyncPreConfCameraMuteState=true");
      }
    }
    if (!id) continue;
    const auto first = std::find_if(members.begin(), members.end(),
                                    [&](const ConferenceMember& c) { return c.imid == *id; });
    // As with the microphone, videoMute is used when present and the code otherwise, so code 2
    // with no videoMute stores 2.
    if (first != members.end()) first->cameraMute = m.videoMute.value_or(code);
  }
  _updateConfMemberList(std::move(members));
}

}  // namespace device_link
