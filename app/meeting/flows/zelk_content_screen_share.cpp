// Another member's screen share: shown, paused, resumed and ended as the
// status notifies report it.
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/feed_back_extensions.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "ContentService";

// A null member is printed as "null", so the steps below can log before they have tested their
// arguments.
std::string uidText(const MemberPtr& m) { return m ? std::to_string(m->uid) : "null"; }

// Each step calls this before its own null checks and before it changes the share state. The log
// line therefore shows the sharer as found on entry, and a call that returns early still leaves a
// trace.
void logStep(const char* name, const Conference* conf, const MemberPtr& member) {
  MeetingLog::info(kTag, MeetingContext::screenShare,
                   std::string(name) + ": curShareMember = " +
                       uidText(conf ? conf->shareData.shareMember : nullptr) +
                       ", newMember=" + uidText(member));
}

// Compares uids, not pointers, so two objects for the same member count as one. A null member, or
// a conference without a current member, gives false.
bool isSelf(const Conference& conf, const MemberPtr& m) {
  return m && conf.currentMember() && m->uid == conf.currentMember()->uid;
}

}  // namespace

// Takes down the running share, writes the new state to both the conference and the member, and
// only then notifies. Without a conference or a member nothing changes.
void ZelkMeetingContentService::_startScreenShare(const MemberPtr& member) {
  auto conf = currentConf();
  logStep("_startScreenShare", conf.get(), member);
  if (!conf || !member) return;
  auto& share = conf->shareData;
  auto& conferences = conferenceService();
  // Has to run while shareMember still names the previous sharer. The toast is for a user whose
  // own share is taken over by someone else; restarting one's own share shows none.
  if (isSelf(*conf, share.shareMember) && !isSelf(*conf, member)) showKickedToastLater();
  _stopCurrentContent(share.shareMember);
  member->shareType = ZelkMeetingShareType::screen;
  if (!isSelf(*conf, member)) releaseLocalShare(*conf, "start_share_screen 0");
  share.shareType = ZelkMeetingShareType::screen;
  share.screenShareData = std::make_shared<ZelkScreenShareData>();
  // Reads shareMode before it is overwritten further down: a member found paused starts in pause,
  // any other mode starts as sharing.
  share.screenShareData->shareState = member->shareMode == MediaMemberShareStatus::paused
                                          ? ZelkShareState::pause
                                          : ZelkShareState::sharing;
  share.shareMember = member;
  member->sharing = true;
  // No annotation survives a new screen share.
  share.rezizOdiviData = std::make_shared<ZelkRezizOdiviData>();
  member->shareMode = MediaMemberShareStatus::sharing;
  // _cancelScreenShare looks for this shareScreen type to decide whether the forced member has to
  // be released.
  conferences.updateMemberLocalForceMasterType(member, ZelkMeetingForceMasterType::shareScreen,
                                               "start_share_screen 1");
  conf->isMeeting = true;
  conferences.updateForceMember(member);
  conferences.autoSwitchToSpeakerMode();
  // A start time other than 0 marks a start-up that is still being measured; _cancelScreenShare
  // reports its cost on that condition.
  conf->screenShareCostData.screenShareStartTimeStamp = engine::now();
  conf->screenShareCostData.firstFrameShown = false;
  FeedBackExtensions::startPerformReport(conf);
  notifyScreenShareStateChanged(MultimediaStatusSelfAction::share_screen, member->uid);
  notifyShareTypeStateChanged();
}

// A null member ends whichever screen share is running. A named member ends only their own: while
// uid 7 shares, a cancel for uid 9 returns without touching anything.
void ZelkMeetingContentService::_cancelScreenShare(const MemberPtr& member) {
  auto conf = currentConf();
  logStep("_cancelScreenShare", conf.get(), member);
  if (!conf) return;
  auto& share = conf->shareData;
  if (member && (!share.shareMember || share.shareMember->uid != member->uid)) return;
  if (!_isScreenSharing()) return;
  auto& conferences = conferenceService();
  const auto sharer = share.shareMember;
  if (member) {
    member->shareType = ZelkMeetingShareType::none;
    member->sharing = false;
  }
  // The check above matched uids only, so member and sharer can be separate objects for one
  // person. Both get their sharing flag cleared.
  if (sharer) {
    sharer->sharing = false;
    sharer->shareMode = MediaMemberShareStatus::none;
    // Releases the forced member only if the screen share forced it; a type set for another reason
    // stays.
    if (sharer->localForceMasterType == ZelkMeetingForceMasterType::shareScreen) {
      conferences.updateMemberLocalForceMasterType(sharer, ZelkMeetingForceMasterType::none,
                                                   "cancel_share_screen");
      conferences.updateForceMember(nullptr);
    }
  }
  share.shareType = ZelkMeetingShareType::none;
  // A fresh object rather than null, because pause and continue dereference screenShareData
  // without testing it.
  share.screenShareData = std::make_shared<ZelkScreenShareData>();
  share.shareMember.reset();
  notifyScreenShareStateChanged(MultimediaStatusSelfAction::cancel_share,
                                member ? std::optional<int64_t>(member->uid) : std::nullopt);
  notifyShareTypeStateChanged();
  conferences.autoSwitchToGridMode();
  // Only a start-up still measured is reported (a first frame or the time-out
  // already reported it and cleared its start); no time-out may follow it.
  if (conf->screenShareCostData.screenShareStartTimeStamp != 0)
    engine::detach(
        FeedBackExtensions::screenShareTimeCostReport(conf, LogShareScreenReasonType::HostCancel));
  FeedBackExtensions::cancelPerformReport(*conf);
}

// Pause and continue act on the member who shares, whichever member the
// notify names; without a screen share there is nothing to pause.
void ZelkMeetingContentService::_pauseScreenShare(const MemberPtr& member) {
  auto conf = currentConf();
  logStep("_pauseScreenShare", conf.get(), member);
  if (!conf || !member || !_isScreenSharing() || !conf->shareData.shareMember) return;
  // The state is kept twice, in the share data and on the sharer, and both must change together:
  // _startScreenShare derives the first from the second.
  conf->shareData.screenShareData->shareState = ZelkShareState::pause;
  conf->shareData.shareMember->shareMode = MediaMemberShareStatus::paused;
  // The notification carries the uid from the notify, which can differ from that of the sharer
  // changed above.
  notifyScreenShareStateChanged(MultimediaStatusSelfAction::pause_share, member->uid);
}

void ZelkMeetingContentService::_continueScreenShare(const MemberPtr& member) {
  auto conf = currentConf();
  logStep("_continueScreenShare", conf.get(), member);
  if (!conf || !member || !_isScreenSharing() || !conf->shareData.shareMember) return;
  conf->shareData.screenShareData->shareState = ZelkShareState::sharing;
  conf->shareData.shareMember->shareMode = MediaMemberShareStatus::sharing;
  notifyScreenShareStateChanged(MultimediaStatusSelfAction::continue_share, member->uid);
}
