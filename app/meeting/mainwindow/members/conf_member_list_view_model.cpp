/*
 * Feeds the main window's member panel with live events from the RTC engine. create() registers
 * the model with the services and then builds its lists; dispose() undoes the registrations it
 * tracks by flag and ends the event subscriptions. Speaker events pass through a per-conference
 * SpeakerActiveLogic, whose text comes back to onSpeakingDesc and goes on to the gallery, the
 * interview space and the panel's listeners. Pin events pause or continue the user's own knowledge
 * share.
 */
#include "app/meeting/mainwindow/members/conf_member_list_view_model.h"

#include <map>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

void info(const std::string& text) {
  MeetingLog::info(ConfMemberListViewModel::kTag, MeetingContext::ui, text);
}

bool speaking(const MemberPtr& member) { return member && member->isSpeaking.value(); }

}  // namespace

// Registration needs a shared_ptr to the model, which can't be had inside the constructor. A model
// constructed directly is therefore unregistered, with both flags false.
std::shared_ptr<ConfMemberListViewModel> ConfMemberListViewModel::create(Searcher searcher) {
  auto model = std::make_shared<ConfMemberListViewModel>(std::move(searcher));
  if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
    service->registerListener(model);
  if (auto video = ZelkMeetingModuleCenter::shared().read<ZelkMeetingVideoServiceProtocol>())
    video->registerListener(model);
  ZelkTeklSdkWrapper::instance().registerListener(model);
  model->rtcRegistered_ = true;
  if (auto content = ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentService>()) {
    content->registerListener(model);
    model->contentRegistered_ = true;
  }
  model->_initViewModel();
  model->subscribeEvents();
  return model;
}

ConfMemberListViewModel::ConfMemberListViewModel(Searcher searcher)
    : ZelkConferenceMemberViewModel(std::move(searcher)) {}

// Each flag is cleared before its unregister call, so a second dispose() unregisters nothing
// twice. The base class is disposed last, after this class has let go of its own parts.
void ConfMemberListViewModel::dispose() {
  if (rtcRegistered_) {
    rtcRegistered_ = false;
    ZelkTeklSdkWrapper::instance().unregisterListener(this);
  }
  if (contentRegistered_) {
    contentRegistered_ = false;
    if (auto content = ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentService>())
      content->unregisterListener(this);
  }
  speakerLogic_.reset();
  menuClicks_.cancel();
  renames_.cancel();
  ZelkConferenceMemberViewModel::dispose();
}

// The pointer is borrowed from the service's currentConf: use it within the current call and fetch
// it again later instead of storing it. Null also stands for a placeholder conference.
Conference* ConfMemberListViewModel::conference() const {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  Conference* conference = service ? service->currentConf.get() : nullptr;
  return conference && !conference->isPlaceholderConf ? conference : nullptr;
}

void ConfMemberListViewModel::setButtonEnable(bool enable) {
  if (enable == buttonEnable_) return;
  buttonEnable_ = enable;
  notifyListeners();
}

void ConfMemberListViewModel::unForceMaster(const MemberPtr& member, bool isAutoForceShare,
                                            bool isShareMember) {
  // updateVipState takes the two flags in the opposite order to this method. Both are bool, so the
  // compiler would accept them swapped.
  if (auto manage = ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>())
    manage->updateVipState(member, isShareMember, isAutoForceShare);
}

// Members are compared by uid, not by pointer, so two objects for the same person still match. A
// missing sharer or current member gives false.
bool ConfMemberListViewModel::sharesKnowledge(const Conference& conference) const {
  const MemberPtr& sharer = conference.shareData.shareMember;
  const MemberPtr& self = conference.currentMember();
  return conference.shareData.shareType == ZelkMeetingShareType::lumShare && sharer && self &&
         sharer->uid == self->uid;
}

// True when the pinned master is pinned for the knowledge share itself, not for video; false
// without a master.
bool ConfMemberListViewModel::knowledgeSharePinned(const Conference& conference) {
  const MemberPtr master = conference.getMasterMember();
  return master && master->localForceMasterType == ZelkMeetingForceMasterType::lumShare;
}

void ConfMemberListViewModel::shareAction(MultimediaStatusSelfAction action) {
  info("pin changes the knowledge share: " + enumText(action));
  if (mainContent_.handleShareAction) mainContent_.handleShareAction(action);
}

// The argument is ignored; the decision rests on the conference's state. The share pauses only if
// the user is the one sharing and the pin isn't on that share.
void ConfMemberListViewModel::teklSDKVideoMediaForce(int64_t) {
  const Conference* c = conference();
  if (isDisposed() || !c || !sharesKnowledge(*c)) return;
  if (!knowledgeSharePinned(*c)) shareAction(MultimediaStatusSelfAction::pause_lum_share);
}

// Mirror of the handler above: with the master's pin type at lumShare the share continues,
// otherwise nothing happens.
void ConfMemberListViewModel::teklSDKVideoMediaUnForce(int64_t) {
  const Conference* c = conference();
  if (isDisposed() || !c || !sharesKnowledge(*c)) return;
  if (knowledgeSharePinned(*c)) shareAction(MultimediaStatusSelfAction::continue_lum_share);
}

SpeakerActiveLogic& ConfMemberListViewModel::speakerLogic(const Conference& conference) {
  // A changed identity hash means another conference, so its speakers aren't mixed with those
  // gathered in the previous one.
  if (!speakerLogic_ || speakerLogicConference_ != conference.identityHash()) {
    speakerLogic_ = std::make_unique<SpeakerActiveLogic>();
    speakerLogicConference_ = conference.identityHash();
  }
  return *speakerLogic_;
}

void ConfMemberListViewModel::teklSpeakerChanged(const std::vector<std::string>& speakers) {
  Conference* c = conference();
  if (isDisposed() || !c) return;
  std::map<int64_t, MemberPtr> byUid;
  for (const auto& member : c->joinedMembers)
    if (member) byUid[member->uid] = member;
  // Read before getActiveDesc runs, so onSpeakingDesc can compare the state before with the state
  // after and report only a change.
  const bool wasSpeaking = speaking(c->currentMember());
  std::weak_ptr<ZelkConferenceMemberViewModel> weak = weak_from_this();
  speakerLogic(*c).getActiveDesc(
      speakers, byUid, static_cast<int64_t>(c->joinedMembers.size()),
      [weak, wasSpeaking](const std::string& desc) {
        // weak_from_this() comes from the base class, hence the cast back; casting an expired,
        // null pointer just gives null.
        auto self = std::static_pointer_cast<ConfMemberListViewModel>(weak.lock());
        if (self && !self->isDisposed()) self->onSpeakingDesc(desc, wasSpeaking);
      });
}

void ConfMemberListViewModel::onSpeakingDesc(const std::string& desc, bool wasSpeaking) {
  speakingDesc = desc;
  if (gallerySpeaking_) gallerySpeaking_(desc);
  if (mainContent_.showInterviewSpace && mainContent_.showInterviewSpace()) {
    engine::detach(DesktopChannelManager::instance().sendMessage(
        "conf_refresh_speakers", nlohmann::ordered_json{{"speakingDesc", desc}}));
  }
  const Conference* c = conference();
  // Without a conference the user counts as silent: if they were speaking when it went away, true
  // turns to false and the change is still reported.
  const bool nowSpeaking = c && speaking(c->currentMember());
  if (nowSpeaking != wasSpeaking) {
    if (auto& main = ConfEngineStateUtil::instance().voipMain)
      main->currentMemberSpeakingChange(nowSpeaking);
  }
  notifyListeners();
}

// Unlike setButtonEnable, this notifies even when the uid is the same as before.
void ConfMemberListViewModel::teklMainSpeakerChanged(int64_t uid) {
  if (isDisposed()) return;
  mainSpeakerUid = uid;
  notifyListeners();
}
