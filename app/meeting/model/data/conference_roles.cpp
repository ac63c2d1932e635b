// Who the current user is in a conference, the interview rules and the
// entry gates of the meeting features.
#include <algorithm>

#include "app/meeting/model/config/voip_feature_config.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"

namespace {
// The directory is asked on every call and nothing is kept here, so the answers below follow
// whichever user it names at that moment.
int64_t currentUid() { return MeetingUserDirectory::current().currentUid(); }
User currentUser() { return MeetingUserDirectory::current().currentUser(); }
// Presence is enough here: a link that is present but empty still counts as filled.
bool filled(const std::optional<std::string>& s) { return s.has_value(); }
}  // namespace

// Null when the member map has no entry for the user; the role checks below then answer false.
MemberPtr Conference::selfMember() const { return allMembersMap.get(currentUid()); }

bool Conference::selfIsHost() const {
  auto m = selfMember();
  return m && m->isHost;
}

bool Conference::selfIsCoAdmin() const {
  auto m = selfMember();
  return m && m->isCohost;
}

bool Conference::selfIsAdminOrCaller() const {
  auto m = selfMember();
  return m && (m->isHost || m->isCohost);
}

bool Conference::selfIsManager() const { return selfIsAdminOrCaller() || selfIsCoAdmin(); }

// Goes by the inviter alone, so it can hold while the user has no entry in the member map.
bool Conference::selfIsCaller() const { return inviter && inviter->uid == currentUid(); }

// A host wins over the creator wherever the two stand in the map. The loop may stop only once both
// are found, because a creator met first must not hide a host further on.
MemberPtr Conference::adminMember() const {
  MemberPtr host, creator;
  for (const auto& [uid, m] : allMembersMap) {
    if (m->isHost) host = m;
    if (m->isCreator) creator = m;
    if (host && creator) break;
  }
  return host ? host : creator;
}

// Wider than selfIsHost: while no member is marked host, the creator passes here.
bool Conference::isAdmin() const {
  const MemberPtr admin = adminMember();
  return admin && admin->uid == currentUid();
}

bool Conference::isTarvoer() const { return currentUser().corpId == 1; }

// Staff always count as interviewers; anyone else counts only as the owner of the resume.
bool Conference::isInterviewerForConfMember(const ConferenceMember& member) const {
  if (member.personType == MeetingPersonType::staff) return true;
  const auto& detail = bookingInfo.interviewDetail;
  return detail && detail->resumeOwnerID == member.uid;
}

// In an interview this holds for everyone but the resume owner and users with corpId 1 and
// personType 1. A user with corpId 1 and personType 2 gets true, and so does one with corpId 7 and
// personType 1.
bool Conference::isHRInterVieweeForHRSpace() const {
  if (meetingSource != MeetingSource::interview) return false;
  const auto& detail = bookingInfo.interviewDetail;
  if (detail && detail->resumeOwnerID == currentUid()) return false;
  return !(isTarvoer() && currentUser().personType == 1);
}

// The resume owner needs interviewUrl itself, while personType 1 is also served by publicUrl. An
// owner with personType 2 and only a publicUrl therefore gets false.
bool Conference::canShowInterviewSpace() const {
  if (meetingSource != MeetingSource::interview) return false;
  const auto& detail = bookingInfo.interviewDetail;
  if (!detail || detail->interviewType != QeBMInterviewType::SignlePerson) return false;
  bool owner = detail->resumeOwnerID == currentUid() && filled(detail->interviewUrl);
  bool staff =
      currentUser().personType == 1 && (filled(detail->interviewUrl) || filled(detail->publicUrl));
  return owner || staff;
}

// Without an "enable" value the feature is on; once a value is given, only 1 keeps it on.
bool Conference::interviewEnabled() const {
  Json config = VoipABTestConfig::interview_meeting_config();
  const Json* enable = model_json::setValue(config, "enable");
  if (!enable) return true;
  return model_json::asInt(*enable, "enable") == 1;
}

// The current member is required only after the cheaper conditions hold, so other meetings get
// false instead of an exception.
bool Conference::canShowBackgroundNotice() const {
  if (!interviewEnabled() || meetingSource != MeetingSource::interview) return false;
  if (joinedMembers.size() != 2 || !isTarvoer()) return false;
  if (!currentMember_) throw MeetingStateError("background notice needs the current member");
  return isInterviewerForConfMember(*currentMember_);
}

// Users outside corpId 1 get true before the current member is looked at; within it, only those
// who are not interviewers do.
bool Conference::needSendBackgroundNotice() const {
  if (!interviewEnabled() || meetingSource != MeetingSource::interview) return false;
  if (!isTarvoer()) return true;
  if (!currentMember_) throw MeetingStateError("background notice needs the current member");
  return !isInterviewerForConfMember(*currentMember_);
}

BackgroundStatus Conference::getPeerBackgroundStatus() const {
  auto opposite = getJoinedOpposite();
  if (!opposite) return BackgroundStatus::none;
  if (opposite->backgroundStatus == 2) return BackgroundStatus::foreground;
  if (opposite->backgroundStatus == 1) return BackgroundStatus::background;
  return BackgroundStatus::none;
}

void Conference::handleInterviewOrderTag() {
  if (meetingSource != MeetingSource::interview) return;
  auto members = allMembersList();
  // Members with equal joinOrder keep their list order, which makes the numbering repeatable.
  std::stable_sort(members.begin(), members.end(), [](const MemberPtr& a, const MemberPtr& b) {
    return a->joinOrder < b->joinOrder;
  });
  // Tags start at 1 and skip those who are not interviewers, whose orderTag stays as it was. With
  // join orders 2, 5 and 9 where 2 is no interviewer, 5 gets tag 1, 9 gets tag 2 and
  // interviewerCount becomes 2.
  int64_t counter = 0;
  for (const auto& m : members) {
    if (!isInterviewerForConfMember(*m)) continue;
    ++counter;
    // The map holds one member per uid.
    if (auto held = allMembersMap.get(m->uid)) held->orderTag = counter;
  }
  interviewerCount = counter;
}

namespace {
bool knownNotAnonymous() { return currentUser().isAnonymous == false; }
}  // namespace

bool Conference::canShowMoreSubTitlesEntry() const {
  return knownNotAnonymous() && !isHRInterVieweeForHRSpace();
}

bool Conference::canShowSmartRecordEntry() const {
  return canShowMoreSubTitlesEntry() && VoipSmartRecordConfig::showRecordingEntry;
}

bool Conference::canShowAIGCEntry() const {
  if (!canShowMoreSubTitlesEntry()) return false;
  return mediaType == MediaType::video ? VoipAigcConfig::videoSwitch : VoipAigcConfig::audioSwitch;
}

// The order decides: a PSTN inviter rules out even video calls, while a video call with a positive
// oppositeId passes without an opposite member. Other calls need an opposite with a positive uid
// that is neither a room nor a PSTN member.
bool Conference::canPrecipitationMessage() const {
  auto opposite = getDoubleConfOpposite();
  if (!opposite && disconnectCause == 1) return false;
  if (inviter && inviter->isPstnMember()) return false;
  if (oppositeId > 0 && mediaType == MediaType::video) return true;
  return opposite && opposite->uid > 0 && !opposite->roomInfo && !opposite->isPstnMember();
}
