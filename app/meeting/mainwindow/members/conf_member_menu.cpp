// Which entries the member context menu has: by the viewer's role (host,
// co-host or participant), the member's state and where the menu opened.
#include "app/meeting/mainwindow/members/conf_member_menu.h"

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_independent_menu.h"
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"
#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Items = std::vector<TempMenuItem>;

// The third field is isSeparator, so an entry made here is never a divider. An empty tag with
// enabled false gives plain heading text, as getMenuItems uses for the member's name.
void add(Items& list, std::string desc, std::string tag = "", bool enabled = true) {
  list.push_back({std::move(desc), std::move(tag), false, enabled});
}
void separator(Items& list) { list.push_back(TempMenuItem::getSeparatorItem()); }

bool inCall(const ConferenceMember& m) { return m.status() == ConfMemberStatus::inCall; }

// A user whose isAnonymous is unset counts as not anonymous. This reads the user directory, a
// different source from the view model's isAnonymous field; getMenuItems consults both.
bool recordIsAnonymous() {
  return MeetingUserDirectory::current().currentUser().isAnonymous.value_or(false);
}

enum class Role { host, coHost, participant };

// The host flag is tested first, so a member with both flags set is treated as host. Without an
// own member the result is participant, the role with no device, transfer or removal entries.
Role roleOf(const Conference& conference) {
  const MemberPtr& self = conference.currentMember();
  if (self && self->isHost) return Role::host;
  if (self && self->isCohost) return Role::coHost;
  return Role::participant;
}

bool isMe(const Conference& conference, const ConferenceMember& member) {
  const MemberPtr& self = conference.currentMember();
  return self && self->uid == member.uid;
}

// Turn a device off, or on again; a device the member turned off himself
// only he can turn on again, so for others that entry is shown disabled.
struct DeviceTexts {
  // Filled by position in microphoneEntry and cameraEntry, and all five are strings, so a swapped
  // order still compiles. onTag serves both the enabled and the disabled way of turning on.
  std::string off, offTag, on, onTag, onForSelfMuted;
};

// closeByAdmin leads to an enabled entry whoever looks, while closeBySelf depends on `me`. For a
// microphone in closeBySelf, the member himself gets voip_unmute enabled; another viewer gets
// voip_unmute_for_self_mute with the same "unMuteAction" tag and enabled false.
void deviceEntry(Items& list, DeviceState state, bool me, const DeviceTexts& t) {
  switch (state) {
    case DeviceState::open:
      add(list, t.off, t.offTag);
      break;
    case DeviceState::closeByAdmin:
      add(list, t.on, t.onTag);
      break;
    case DeviceState::closeBySelf:
      if (me)
        add(list, t.on, t.onTag);
      else
        add(list, t.onForSelfMuted, t.onTag, false);
      break;
  }
}

void microphoneEntry(Items& list, const ConferenceMember& member, bool me) {
  deviceEntry(list, member.micState, me,
              {S().voip_mute(), "muteAction", S().voip_unmute(), "unMuteAction",
               S().voip_unmute_for_self_mute()});
}

void cameraEntry(Items& list, const Conference& conference, const ConferenceMember& member,
                 bool me) {
  // No camera entry in a conference whose media type isn't video, nor for a member in an audio
  // call.
  if (conference.mediaType != MediaType::video || member.isAudioCall()) return;
  deviceEntry(list, member.camState, me,
              {S().video_conf_close_camera(), "muteVideoAction", S().video_conf_open_camera(),
               "unMuteVideoAction", S().video_conf_open_camera_for_self()});
}

// The host's and co-host's pin entries: own main screen, then everybody's.
void managerPinEntries(Items& list, const Conference& conference, const ConferenceMember& member) {
  using T = ZelkMeetingForceMasterType;
  const bool shares = member.shareMode != MediaMemberShareStatus::none;
  // T::all satisfies this test and the one for everybody further down, so such a member gets both
  // unpin entries.
  const bool pinned =
      member.localForceMasterType == T::speaker || member.localForceMasterType == T::all;
  if (pinned)
    add(list,
        shares ? S().video_conf_unpin_video_to_main_window()
               : S().video_conf_unpin_to_main_window(),
        "unPinToMainScreen");
  else
    add(list,
        shares ? S().video_conf_pin_video_to_main_window() : S().video_conf_pin_to_main_window(),
        "pinToMainScreen");
  // The conference's forceMasterUid counts as well as the local type. With that uid naming the
  // member and a local type of none, the list holds "pinToMainScreen" followed by
  // "unPinToAllMainScreen".
  const bool pinnedForAll =
      member.localForceMasterType == T::all || conference.forceMasterUid == member.uid;
  if (pinnedForAll)
    add(list,
        shares ? S().video_conf_unpin_video_to_all_main_window()
               : S().video_conf_unpin_to_all_main_window(),
        "unPinToAllMainScreen");
  else
    add(list,
        shares ? S().video_conf_pin_video_to_all_main_window()
               : S().video_conf_pin_to_all_main_window(),
        "pinToAllMainScreen");
}

void participantPinEntry(Items& list, const ConferenceMember& member) {
  using T = ZelkMeetingForceMasterType;
  const T type = member.localForceMasterType;
  if (member.shareMode == MediaMemberShareStatus::none) {
    if (type == T::speaker || type == T::all)
      add(list, S().video_conf_unpin_to_main_window(), "unPinToMainScreen");
    else
      add(list, S().video_conf_pin_to_main_window(), "pinToMainScreen");
  } else if (type == T::speaker) {
    add(list, S().video_conf_unpin_video_to_main_window(), "unPinToMainScreen");
  } else {
    add(list, S().video_conf_pin_video_to_main_window(), "pinToMainScreen");
  }
}

}  // namespace

Json memberMenuData(const std::vector<TempMenuItem>& items, const Json& value) {
  Json out = Json::array();
  for (const auto& item : items) {
    if (item.isSeparator) {
      out.push_back({{"type", 1}});
    } else {
      out.push_back({{"type", 0},
                     {"desc", item.desc},
                     {"tag", item.tag},
                     {"enable", item.enable},
                     {"value", value}});
    }
  }
  return out;
}

void ConfMemberListViewModel::showMemberMenu(const MemberPtr& member, MemberMenuSource source,
                                             bool isShare) {
  if (!member) return;
  // An anonymous viewer gets no menu for a member outside the call. getMenuItems makes a like test
  // against the directory's record, which also covers menus that enter through showMenuForMember
  // directly.
  if (isAnonymous && !inCall(*member)) {
    MeetingLog::info(kTag, MeetingContext::ui, "showMemberMenu selfIsAnonymous showMenu");
    return;
  }
  showMenuForMember(member, source, isShare);
}

void ConfMemberListViewModel::showMenuForMember(const MemberPtr& member, MemberMenuSource source,
                                                bool isShare) {
  MeetingLog::info(kTag, MeetingContext::ui, "showMenuForMember");
  if (!member) return;
  const std::vector<TempMenuItem> items = getMenuItems(member, isShare, source);
  if (items.empty()) return;
  // These keys come back with the click, where memberUid finds the member again and source is read
  // as an index. searchList, for example, travels as 4, so reordering MemberMenuSource changes
  // what a click means.
  const Json value = {{"memberUid", member->uid},
                      {"source", static_cast<int>(source)},
                      {"isShare", isShare},
                      {"memberInfo", member->toJson()}};
  engine::detach(ConfIndependentMenu::showRightMenu(memberMenuData(items, value), kMemberMenuTag));
}

// Builds the list in a fixed order: name, profile entries, then either the two-person shortcut or
// the role's entries. An early return gives what has been collected up to then.
std::vector<TempMenuItem> ConfMemberListViewModel::getMenuItems(const MemberPtr& memberPtr,
                                                                bool isShare,
                                                                MemberMenuSource source) const {
  Items list;
  const Conference* c = conference();
  if (!c || !memberPtr || c->isHRInterVieweeForHRSpace()) return list;
  const ConferenceMember& member = *memberPtr;
  if (recordIsAnonymous() && !inCall(member)) return list;

  const bool search = source == MemberMenuSource::searchList;
  // A menu opened on a share holds the disabled name and at most one pin entry; role and device
  // entries are left out.
  if (isShare) {
    add(list, memberName(member), "", false);
    checkAddShareStatusMenuItem(list, member);
    return list;
  }
  if (!search) add(list, memberName(member), "", false);

  const bool external = isExternalMember(member, source);
  const bool me = isMe(*c, member);
  const bool phoneContact = member.callType == MediaCallPhoneType::phoneContact;
  // An external member loses this entry for being external only when he is also a phone contact.
  // Anonymity is tested on both sides, the member's and the viewer's.
  if (!(external && phoneContact) && !member.isWebIM() && !member.isAnonymous && !isAnonymous)
    add(list, S().conf_member_view_data(), "showContactInfoAction");
  if (member.isTvOrBox() && inCall(member) &&
      supportMeetingRoomAttendee(member.roomId.value_or("")))
    add(list, S().voip_view_attendee(), "showMeetingRoomAttendee");
  if (me) add(list, S().conf_modify_conf_name(), "showModifyNameWindow");

  // In a call of two the menu ends here, before roles are looked at: a host gets no mute, transfer
  // or removal entry for the other person. An external member can be unpinned but not pinned.
  if (c->allMembersList().size() == 2 && !c->isMeeting) {
    if (member.localForceMasterType == ZelkMeetingForceMasterType::speaker)
      add(list, S().video_conf_unpin_to_main_window(), "unPinToMainScreen");
    else if (!external)
      add(list, S().video_conf_pin_to_main_window(), "pinToMainScreen");
    checkAddShareStatusMenuItem(list, member);
    return list;
  }

  const Role role = roleOf(*c);
  // Shared by the three roles. A waiting member yields the cancel entry or nothing and returns
  // before the call-again test, so the two never appear together. Host and co-host may cancel any
  // waiting member, a participant just one with selfInviter set.
  const auto callEntry = [&](bool mayCancel, bool showLock) {
    if (search) return;
    if (member.status() == ConfMemberStatus::waiting) {
      if (mayCancel) add(list, S().voip_cancel(), "cancelAddCallAction");
      return;
    }
    if (!isCanReInvite(member) || external) return;
    std::string text = member.status() == ConfMemberStatus::waitingJoin
                           ? S().voip_call()
                           : S().video_conf_recall_oppoiste();
    // In a locked conference a participant sees the text with the lock note in brackets and the
    // entry disabled; for host and co-host showLock is false, so it stays enabled.
    const bool locked = showLock && c->locked;
    if (locked) text += "(" + S().voip_meeting_locked() + ")";
    add(list, text, "reCallAction", !locked);
  };
  const bool inMap = c->allMembersMap.contains(member.uid);

  if (role == Role::host) {
    callEntry(true, false);
    if (!search && inCall(member)) {
      separator(list);
      microphoneEntry(list, member, me);
    }
    if (inCall(member)) {
      cameraEntry(list, *c, member, me);
      managerPinEntries(list, *c, member);
      checkAddShareStatusMenuItem(list, member);
    }
    // Taking the co-host role away needs no platform test, granting it does. The divider comes
    // with the transfer entry, so a platform that can't become host gets its co-host entry without
    // one.
    if (!me && inCall(member) && !member.isPstnMember() && !member.isWebIM() &&
        !member.isAnonymous) {
      if (member.isValidTransferHostPlat()) {
        separator(list);
        add(list, S().video_trans_admin(), "transAdmin");
      }
      if (member.isCohost)
        add(list, S().coadmin_cancel_set_cohost(), "removeCoAdminAction");
      else if (member.isValidTransferCoAdminPlat())
        add(list, S().coadmin_set_cohost(), "setCoAdminAction");
    }
    if (!me && !external && inMap) {
      separator(list);
      add(list, S().voip_remove_member(), "removeMember");
    }
  } else if (role == Role::coHost) {
    callEntry(true, false);
    if (!search) {
      if (inCall(member) || member.status() == ConfMemberStatus::waiting) separator(list);
      if (inCall(member)) microphoneEntry(list, member, me);
    }
    if (inCall(member)) {
      cameraEntry(list, *c, member, me);
      managerPinEntries(list, *c, member);
      checkAddShareStatusMenuItem(list, member);
    }
    // A co-host can't remove the host or another co-host; the host's branch above has no such
    // test.
    if (!me && !external && !member.isHost && !member.isCohost && inMap) {
      separator(list);
      add(list, S().voip_remove_member(), "removeMember");
    }
  } else {
    callEntry(member.selfInviter, true);
    if (inCall(member)) {
      separator(list);
      participantPinEntry(list, member);
      checkAddShareStatusMenuItem(list, member);
    }
  }
  return list;
}

void ConfMemberListViewModel::checkAddShareStatusMenuItem(std::vector<TempMenuItem>& list,
                                                          const ConferenceMember& member) const {
  const Conference* c = conference();
  if (!c || !member.sharing || !inCall(member)) return;
  if (isMe(*c, member) && member.shareType == ZelkMeetingShareType::screen) return;
  using T = ZelkMeetingForceMasterType;
  const T pin = member.localForceMasterType;
  // Any of the three share pins counts, whatever is being shared now: with pin at lumShare and the
  // conference sharing a screen, the entry is the screen's unpin text. The tag doesn't depend on
  // the share type.
  const bool pinned = pin == T::shareScreen || pin == T::lumShare || pin == T::rezizOdivi;
  switch (c->shareData.shareType) {
    case ZelkMeetingShareType::screen:
      if (pinned)
        add(list, S().video_conf_unpin_share_to_main_window(), "unPinShareToMainScreen");
      else
        add(list, S().video_conf_pin_share_to_main_window(), "pinShareToMainScreen");
      break;
    case ZelkMeetingShareType::lumShare:
      if (pinned)
        add(list, S().video_conf_unpin_lumshare_to_main_window(), "unPinShareToMainScreen");
      else
        add(list, S().video_conf_pin_lumshare_to_main_window(), "pinShareToMainScreen");
      break;
    case ZelkMeetingShareType::rezizOdivi:
      if (pinned)
        add(list, S().video_conf_unpin_rezizodivi_to_main_window(), "unPinShareToMainScreen");
      else
        add(list, S().video_conf_pin_rezizodivi_to_main_window(), "pinShareToMainScreen");
      break;
    case ZelkMeetingShareType::none:
      break;
  }
}

// A member in the call or still being called can't be called again. A status such as waitingJoin
// passes, unless the member is anonymous or on web IM, or the viewer's record is anonymous.
bool ConfMemberListViewModel::isCanReInvite(const ConferenceMember& member) const {
  if (inCall(member) || member.status() == ConfMemberStatus::waiting) return false;
  return !member.isAnonymous && !member.isWebIM() && !recordIsAnonymous();
}

// False for all sources but searchList, and there true just for status disabled. Such a member is
// external when the conference's map lacks his uid; with no conference at all he counts as
// external too.
bool ConfMemberListViewModel::isExternalMember(const ConferenceMember& member,
                                               MemberMenuSource source) const {
  if (source != MemberMenuSource::searchList || member.status() != ConfMemberStatus::disabled)
    return false;
  const Conference* c = conference();
  return !c || !c->allMembersMap.contains(member.uid);
}

bool ConfMemberListViewModel::supportMeetingRoomAttendee(const std::string& roomId) {
  return VoipMeetingRoomStatusConfig::attendeeListOffered(roomId);
}
