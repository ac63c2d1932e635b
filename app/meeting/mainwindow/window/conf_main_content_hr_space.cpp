// The interview space and the code assessment of a one-to-one interview:
// when each panel may be offered, when it opens or closes by itself, and
// what a manual open does to the layout, the pin and the other panel.
#include <stdexcept>

#include "app/l10n/s.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/model/data/booking_info.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_manage_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr char kTag[] = "HRSpaceTAG";

void info(const std::string& text) { MeetingLog::info(kTag, MeetingContext::interview, text); }

// The pointer is borrowed from the conference and is null when no interview detail came with the
// booking, so a caller tests it before reading a field.
const InterviewInfo* interviewDetail(const Conference& c) {
  return c.bookingInfo.interviewDetail.get();
}

// The null test stands before the type comparison because the detail may be missing. An
// interviewType without a value compares unequal to the enumerator, so an interview of unknown
// type is not treated as one-to-one.
bool singleInterview(const Conference& c) {
  const InterviewInfo* detail = interviewDetail(c);
  return c.meetingSource == MeetingSource::interview && detail &&
         detail->interviewType == QeBMInterviewType::SignlePerson;
}

// A missing coding address counts as an empty one.
bool codingAvailable(const Conference& c) {
  if (!singleInterview(c)) return false;
  // The detail is read here without a null test, because singleInterview has just proved that it
  // exists. Keep that check first.
  const auto& url = interviewDetail(c)->codingUrl;
  return url && !url->empty();
}

bool galleryShown(const Conference& c) {
  return c.videoLayoutMode == ZelkVideoDisplayMode::gallery;
}

bool nothingPinned(const Conference& c) { return !c.forceMasterMember; }

// A missing conference is a caller's mistake for the predicates that use this, and it throws. The
// event handlers below therefore test conference() before they ask isShowCodeAssetmentEntry.
Conference& required(Conference* c, const char* operation) {
  if (!c) throw std::logic_error(std::string(operation) + " needs a conference");
  return *c;
}

// The message the host gets for either panel. The keys are the same in each case: a value the
// booking lacks goes out as JSON null instead of being left out.
Json panelMap(const Conference& c, bool show) {
  const InterviewInfo* detail = interviewDetail(c);
  auto text = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(); };
  Json map{{"show", show}};
  map["publicInterviewUrl"] = detail ? text(detail->publicUrl) : Json();
  map["resumeUrlOwner"] = detail && detail->resumeOwnerID ? Json(*detail->resumeOwnerID) : Json();
  map["resumeUrl"] = detail ? text(detail->interviewUrl) : Json();
  map["codingUrl"] = detail ? text(detail->codingUrl) : Json();
  // The type crosses to the host as the enumerator's number, so renumbering the enum changes the
  // message.
  map["interviewType"] =
      detail && detail->interviewType ? Json(static_cast<int64_t>(*detail->interviewType)) : Json();
  return map;
}

// The send is detached: the caller goes on without waiting for the host, so nothing after a call
// may count on the host having acted.
void sendToHost(const std::string& event, Json params) {
  engine::detach(DesktopChannelManager::instance().sendMessage(event, std::move(params)));
}

// Tells unpinMasterForPanel whether the pin it removes belongs to a share or to a person's
// picture; updateVipState takes that as its second argument.
bool isShareType(ZelkMeetingForceMasterType type) {
  return type == ZelkMeetingForceMasterType::shareScreen ||
         type == ZelkMeetingForceMasterType::lumShare ||
         type == ZelkMeetingForceMasterType::rezizOdivi;
}

}  // namespace

// A window state that is gone counts as wide, so the entries then depend on the conference alone.
bool ConfMainContentStateChangeNotifier::windowWide() const {
  auto window = windowState_.lock();
  if (!window) return true;
  return window->style() != ConfMainWndStyle::small &&
         window->style() != ConfMainWndStyle::screenShare;
}

bool ConfMainContentStateChangeNotifier::isShowCodeAssetmentEntry() const {
  const Conference& c = required(conference(), "isShowCodeAssetmentEntry");
  return codingAvailable(c) && windowWide();
}

bool ConfMainContentStateChangeNotifier::isShowInterviewSpaceEntry() const {
  const Conference& c = required(conference(), "isShowInterviewSpaceEntry");
  return c.canShowInterviewSpace() && windowWide();
}

// An automatic open yields to the gallery, to a pinned member and to an open interview space. Past
// those tests, a closed panel qualifies only if its last recorded reason is autohide. Closed by
// hand, the record is {manual, false} and the answer is false, so the user's choice stands.
bool ConfMainContentStateChangeNotifier::canAutoOpenCodeAssetment() const {
  const Conference& c = required(conference(), "canAutoOpenCodeAssetment");
  if (!codingAvailable(c) || galleryShown(c) || !nothingPinned(c)) return false;
  if (interviewSpaceInfo.show) return false;
  return codeAssessmentInfo.show || codeAssessmentInfo.reason == EHRSpaceChangeReason::autohide;
}

bool ConfMainContentStateChangeNotifier::canAutoOpenInterviewSpace() const {
  Conference* c = conference();
  if (!c || !c->canShowInterviewSpace() || galleryShown(*c) || !nothingPinned(*c)) return false;
  // The last recorded reason decides whether a closed panel may return. After a pin closed it the
  // record is {stickevent, false} and it may reopen; after a close by hand, or one caused by
  // opening the code assessment, it stays closed. The code assessment's own state is not looked at
  // here.
  if (!interviewSpaceInfo.show &&
      (interviewSpaceInfo.reason == EHRSpaceChangeReason::manual ||
       interviewSpaceInfo.reason == EHRSpaceChangeReason::opencodeassetmentevent))
    return false;
  return true;
}

// An absent docEdited counts as not edited, and then the list may open for anybody. Once the
// document was edited, the conference's admin or caller alone gets it opened.
bool ConfMainContentStateChangeNotifier::canAutoOpenVideoListForInterviewer() const {
  Conference* c = conference();
  if (!c || !c->bookingInfo.docEdited.value_or(false)) return true;
  return c->selfIsAdminOrCaller();
}

// With a live tool bar the change is handed to it and no state is written here; without one the
// state is updated directly. Callers must therefore not assume that codeAssessmentInfo has changed
// on return. A missing conference does not stop the change, but a conference without a coding
// address does.
void ConfMainContentStateChangeNotifier::refreshCodeAssetment(bool show,
                                                              EHRSpaceChangeReason reason) {
  Conference* c = conference();
  if (c && !codingAvailable(*c)) return;
  if (auto bar = toolBar_.lock()) {
    bar->refreshCodeAssetment(show, static_cast<int64_t>(reason));
  } else {
    updateCodeAssetmentStatus(show, reason);
  }
}

// Takes the same two routes as refreshCodeAssetment, but a missing conference ends it here.
void ConfMainContentStateChangeNotifier::refreshInterviewSpace(bool show,
                                                               EHRSpaceChangeReason reason) {
  Conference* c = conference();
  if (!c || !c->canShowInterviewSpace()) return;
  if (auto bar = toolBar_.lock()) {
    bar->refreshInterviewSpace(show, static_cast<int64_t>(reason));
  } else {
    updateInterviewSpaceStatus(show, reason);
  }
}

void ConfMainContentStateChangeNotifier::updateCodeAssetmentStatus(bool show, int64_t reason) {
  // The position of a reason; one outside them fails.
  updateCodeAssetmentStatus(show, enumFromPosition<EHRSpaceChangeReason>(reason));
}

void ConfMainContentStateChangeNotifier::updateInterviewSpaceStatus(bool show, int64_t reason) {
  // The position of a reason; one outside them fails.
  updateInterviewSpaceStatus(show, enumFromPosition<EHRSpaceChangeReason>(reason));
}

void ConfMainContentStateChangeNotifier::updateCodeAssetmentStatus(bool show,
                                                                   EHRSpaceChangeReason reason) {
  // The braces fill reason first and show second, the reverse of the parameter order. The record
  // must be written before codeAssetmentStatusChanged runs, since that method reads show from it.
  codeAssessmentInfo = {reason, show};
  info(std::string("代码考核变动：isOpen=") + (show ? "true" : "false") +
       ", reason=" + std::to_string(static_cast<int>(reason)));
  codeAssetmentStatusChanged(reason);
  // codeAssetmentStatusChanged returns early without a conference or a coding address; this call
  // makes sure listeners still hear of the new record.
  notifyListeners();
}

void ConfMainContentStateChangeNotifier::updateInterviewSpaceStatus(bool show,
                                                                    EHRSpaceChangeReason reason) {
  // Written before the follow-up work, so that whatever asks canAutoOpenInterviewSpace during it
  // sees the new state and reason.
  interviewSpaceInfo = {reason, show};
  info(std::string("面试空间变动代码考核变动：isOpen=") + (show ? "true" : "false") +
       ", reason=" + std::to_string(static_cast<int>(reason)));
  interviewSpaceStatusChanged(show, reason);
  notifyListeners();
}

// An automatic open is refused while somebody is pinned; an open by hand goes the other way and
// removes the local pin. Without a master member, or with one that is not pinned locally, there is
// nothing to do.
void ConfMainContentStateChangeNotifier::unpinMasterForPanel() {
  Conference* c = conference();
  if (!c) return;
  const MemberPtr master = c->getMasterMember();
  if (!master || master->localForceMasterType == ZelkMeetingForceMasterType::none) return;
  if (auto manage = ZelkMeetingModuleCenter::shared().read<ZelkMeetingManageService>())
    manage->updateVipState(master, isShareType(master->localForceMasterType), false);
}

// Follow-up to a recorded change. A manual open also rearranges the window; other openings and
// closings go straight to telling the host, reporting and refreshing the view.
void ConfMainContentStateChangeNotifier::codeAssetmentStatusChanged(EHRSpaceChangeReason reason) {
  Conference* c = conference();
  if (!c || !codingAvailable(*c)) return;
  if (codeAssessmentInfo.show && reason == EHRSpaceChangeReason::manual) {
    changeConfLayoutModeWhenCodeAssetmentOpen();
    unpinMasterForPanel();
    if (interviewSpaceInfo.show) {
      info("收到切到代码考核，自动关闭[面试空间]模式");
      // The two panels exclude each other. This close carries a reason other than manual and
      // show=false, so interviewSpaceStatusChanged skips its own branch that would close this
      // panel, and the calls cannot chase each other. The reason also keeps
      // canAutoOpenInterviewSpace from bringing the space back.
      refreshInterviewSpace(false, EHRSpaceChangeReason::opencodeassetmentevent);
    }
  }
  // Sent for closing as well as opening: the event's name stays the same and "show" in the map
  // tells which it is.
  sendToHost("open_coding_pannel", panelMap(*c, codeAssessmentInfo.show));
  ZelkMeetingCommonReport::reportOpenCodeAssetmentPage(codeAssessmentInfo.show);
  if (!masterMember) updateViewData();
  notifyListeners();
}

// The mirror of codeAssetmentStatusChanged, except that show comes in as a parameter instead of
// being read from the record.
void ConfMainContentStateChangeNotifier::interviewSpaceStatusChanged(bool show,
                                                                     EHRSpaceChangeReason reason) {
  Conference* c = conference();
  if (!c || !c->canShowInterviewSpace()) return;
  if (show && reason == EHRSpaceChangeReason::manual) {
    changeConfLayoutModeWhenInterviewSpaceOpen();
    unpinMasterForPanel();
    if (codeAssessmentInfo.show) {
      info("收到切到面试空间，自动关闭[代码考核]模式");
      // Recorded with openhrspaceevent, the closed code assessment fails the autohide test in
      // canAutoOpenCodeAssetment and so does not return by itself.
      refreshCodeAssetment(false, EHRSpaceChangeReason::openhrspaceevent);
    }
  }
  sendToHost("open_interview_space", panelMap(*c, show));
  ZelkMeetingCommonReport::reportOpenInterviewPage(show);
  if (!masterMember) updateViewData();
  notifyListeners();
}

void ConfMainContentStateChangeNotifier::refreshCodeAssetmentByStickEvent(
    ZelkMeetingForceMasterType type) {
  // The conference is tested first because isShowCodeAssetmentEntry throws without one.
  if (!conference() || !isShowCodeAssetmentEntry()) return;
  if (type == ZelkMeetingForceMasterType::none) {
    // The type none reports that a pin was removed. canAutoOpenCodeAssetment still tests
    // forceMasterMember, so the conference must have dropped its pinned member before this is
    // called, or the panel stays closed.
    if (!codeAssessmentInfo.show && canAutoOpenCodeAssetment()) {
      info("收到置顶取消事件后，自动恢复为[代码考核]模式");
      refreshCodeAssetment(true, EHRSpaceChangeReason::stickevent);
    }
  } else if (codeAssessmentInfo.show) {
    info("收到置顶事件后，自动关闭[代码考核]模式");
    refreshCodeAssetment(false, EHRSpaceChangeReason::stickevent);
    ZelkMeetingToastManager::show(S().code_assetment_closed_for_stick_event());
  }
}

void ConfMainContentStateChangeNotifier::refreshInterviewSpaceByStickEvent(
    ZelkMeetingForceMasterType type) {
  Conference* c = conference();
  if (!c || !c->canShowInterviewSpace()) return;
  if (type == ZelkMeetingForceMasterType::none) {
    // canAutoOpenInterviewSpace does not know about the other panel, so an open code assessment is
    // ruled out here.
    if (!codeAssessmentInfo.show && canAutoOpenInterviewSpace()) {
      info("收到置顶取消事件后，自动恢复为[面试空间]模式");
      refreshInterviewSpace(true, EHRSpaceChangeReason::stickevent);
    }
  } else if (interviewSpaceInfo.show) {
    info("收到置顶事件后，自动关闭[面试空间]模式");
    refreshInterviewSpace(false, EHRSpaceChangeReason::stickevent);
  }
}

// Reads the layout from the conference, so videoLayoutMode must hold the new mode before the call.
// Any mode other than gallery takes the restoring branch. The toast appears when an open panel was
// closed, not on each switch to the gallery.
void ConfMainContentStateChangeNotifier::refreshCodeAssetmentWhenConfLayoutChanged() {
  Conference* c = conference();
  if (!c || !isShowCodeAssetmentEntry()) return;
  if (galleryShown(*c)) {
    if (!codeAssessmentInfo.show) return;
    info("收到切到宫格，自动关闭[代码考核]模式");
    refreshCodeAssetment(false, EHRSpaceChangeReason::conflayoutevent);
    ZelkMeetingToastManager::show(S().code_assetment_closed_for_switch_to_gallery());
  } else if (!codeAssessmentInfo.show && canAutoOpenCodeAssetment()) {
    info("收到切到演讲，自动恢复为[代码考核]模式");
    refreshCodeAssetment(true, EHRSpaceChangeReason::conflayoutevent);
  }
}

void ConfMainContentStateChangeNotifier::refreshInterviewSpaceWhenConfLayoutChanged() {
  Conference* c = conference();
  if (!c || !c->canShowInterviewSpace()) return;
  if (galleryShown(*c)) {
    if (!interviewSpaceInfo.show) return;
    info("收到切到宫格，自动关闭[面试空间]模式");
    refreshInterviewSpace(false, EHRSpaceChangeReason::conflayoutevent);
  } else if (!interviewSpaceInfo.show && canAutoOpenInterviewSpace()) {
    info("收到切到演讲，自动恢复为[面试空间]模式");
    refreshInterviewSpace(true, EHRSpaceChangeReason::conflayoutevent);
  }
}

// Opens the space on joining unless it is already open or canAutoOpenInterviewSpace refuses. The
// video list is considered after that alone, so a join that opens no space leaves the list as it
// was.
void ConfMainContentStateChangeNotifier::refreshInterviewSpaceWhenJoinConf() {
  Conference* c = conference();
  if (!c || !c->canShowInterviewSpace() || interviewSpaceInfo.show || !canAutoOpenInterviewSpace())
    return;
  info("收到自动入会，自动恢复为[面试空间]模式");
  refreshInterviewSpace(true, EHRSpaceChangeReason::joindefault);
  if (canAutoOpenVideoListForInterviewer()) {
    if (auto window = windowState_.lock()) window->openVideoList();
  }
}
