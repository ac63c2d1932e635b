/*
 * Turns actions and notices in a meeting into usage events: each method builds a small set of
 * parameters and passes it through click or show to ZelkBaseReport::send. Numbers and flags are
 * sent as text. The conference id usually comes from the desk report's conference, while a few
 * methods take it from the caller or consult the conference service's conference. A weak-network
 * notice is also uploaded as a log event.
 */
#include "app/meeting/model/report/zelk_meeting_common_report.h"

#include <QDateTime>

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/services/settings_util.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using std::to_string;

// Read afresh for each event. Without a conference it gives "0", so the event still goes out.
std::string cid() { return ZelkBaseReport::getReportCid(); }
// Only for parameters coded "1" and "0". Several two-way events use "1" and "2" instead and spell
// that out themselves.
const char* flag(bool on) { return on ? "1" : "0"; }

void click(const char* eventId, Json params) { ZelkBaseReport::send(eventId, std::move(params)); }
void show(const char* eventId, Json params) {
  ZelkBaseReport::send(eventId, std::move(params), "show");
}

// Translates a device status into the event's type text; the mapping follows no formula, for
// example 5 gives "9" and 22 gives "6". A missing status and an unlisted one both give empty text.
std::string audioDeviceType(std::optional<int64_t> status) {
  if (!status) return "";
  switch (*status) {
    case 5:
      return "9";
    case 6:
      return "10";
    case 15:
      return "5";
    case 17:
      return "8";
    case 18:
      return "11";
    case 20:
      return "12";
    case 22:
      return "6";
    case 23:
      return "7";
    default:
      return "";
  }
}

}  // namespace

void ZelkMeetingCommonReport::reportMicControlInfo(int64_t source, int64_t state) {
  click("20003.9.1", {{"id", cid()}, {"source", to_string(source)}, {"state", to_string(state)}});
}

void ZelkMeetingCommonReport::reportCameraControlInfo(int64_t source, int64_t state) {
  click("20003.9.2", {{"id", cid()}, {"source", to_string(source)}, {"state", to_string(state)}});
}

// Closed is "2" and open is "1". The key that carries the conference varies by event: "cid" here,
// "id" in the camera event above and "eventid" in reportShareMeetingInfo.
void ZelkMeetingCommonReport::reportCameraStateInInterviewConf(bool closed, int64_t uid) {
  click("20003.9.46", {{"cid", cid()}, {"uid", to_string(uid)}, {"button", closed ? "2" : "1"}});
}

void ZelkMeetingCommonReport::reportMicMenuClick(int64_t sub) {
  click("20003.9.7", {{"id", cid()}, {"sub", to_string(sub)}});
}

void ZelkMeetingCommonReport::reportCameraMenuClick(int64_t sub) {
  click("20003.9.8", {{"id", cid()}, {"sub", to_string(sub)}});
}

// The conference id comes from the caller, not from the desk report. The time is local time, cut
// to whole seconds.
void ZelkMeetingCommonReport::reportNoiseReduction(const std::string& confId, int64_t type) {
  const std::string time = QDateTime::fromMSecsSinceEpoch(engine::now())
                               .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                               .toStdString();
  click("20003.9.61", {{"cid", confId}, {"type", to_string(type)}, {"time", time}});
}

void ZelkMeetingCommonReport::reportNoiseReductionGuideClick(int64_t confId) {
  click("20003.9.64", {{"cid", to_string(confId)}});
}

void ZelkMeetingCommonReport::reportMuteSpeak() {
  click("20003.9.26", {{"id", cid()}, {"rodezi", "1"}});
}

// The event id is a parameter too, so the caller decides which event is recorded.
void ZelkMeetingCommonReport::reportHowlingSupessing(const std::string& eventId, int64_t id,
                                                     int64_t type) {
  ZelkBaseReport::send(eventId, {{"id", to_string(id)}, {"type", to_string(type)}});
}

void ZelkMeetingCommonReport::reportOpenMemberPage() { click("20003.9.5", {{"id", cid()}}); }

void ZelkMeetingCommonReport::reportMemberPanel(bool state) {
  click("20003.9.10", {{"id", cid()}, {"state", flag(state)}, {"source", "0"}});
}

void ZelkMeetingCommonReport::reportMemberMenuClick(int64_t sub) {
  click("20003.9.9", {{"id", cid()}, {"sub", to_string(sub)}});
}

void ZelkMeetingCommonReport::reportConfOperationInfo(int64_t sub) {
  click("20003.9.11", {{"id", cid()}, {"sub", to_string(sub)}});
}

void ZelkMeetingCommonReport::reportMembersPanelOpInfo(int64_t type, bool fold) {
  click("20003.9.12", {{"id", cid()}, {"type", to_string(type)}, {"fold", flag(fold)}});
}

void ZelkMeetingCommonReport::reportMemberOperationInfo(int64_t manage, int64_t source) {
  click("20003.9.13",
        {{"id", cid()}, {"source", to_string(source)}, {"manage", to_string(manage)}});
}

void ZelkMeetingCommonReport::reportHoverMember(int64_t sub) {
  click("20003.9.21", {{"id", cid()}, {"sub", to_string(sub)}});
}

void ZelkMeetingCommonReport::reportClickMeetingRoom() { click("20003.1.1", {{"id", cid()}}); }

void ZelkMeetingCommonReport::reportBatchCall() { click("20003.6.1", {{"id", cid()}}); }

// Appointing is "1" and cancelling is "2", so flag() would send the wrong code for cancelling.
void ZelkMeetingCommonReport::reportSetOrCancelCoAdmin(bool set) {
  click("20003.9.42", {{"id", cid()}, {"button", set ? "1" : "2"}});
}

// Reports only when the current user is a cohost and not the host; in other cases nothing is sent.
// The check uses the service's conference, while the id sent is the desk report's.
void ZelkMeetingCommonReport::reportCoAdminOp(int64_t button) {
  const auto conference = ZelkBaseReport::serviceConference();
  if (!conference) return;
  const MemberPtr self = conference->getMemberById(MeetingUserDirectory::current().currentUid());
  if (!self || self == conference->hostMember || !self->isCohost) return;
  // Catches a host who is held as a separate member object with the same uid, which the pointer
  // comparison above does not detect.
  if (conference->hostMember && conference->hostMember->uid == self->uid) return;
  click("20003.9.43", {{"id", cid()}, {"button", to_string(button)}});
}

void ZelkMeetingCommonReport::reportSetMeetingName(bool choose) {
  click("20003.9.41", {{"id", cid()}, {"choose", flag(choose)}});
}

void ZelkMeetingCommonReport::reportShowNameCard(int64_t uid, int64_t type) {
  click("20002.1.4", {{"cid", to_string(uid)}, {"type", to_string(type)}});
}

// Goes out with type "show", as does the speaker event below, while the neighbouring events are
// clicks.
void ZelkMeetingCommonReport::reportGalleryClick() {
  show("20003.14.1", {{"id", cid()}, {"source", "0"}});
}

void ZelkMeetingCommonReport::reportSpeakerClick() {
  show("20003.14.2", {{"id", cid()}, {"source", "0"}});
}

void ZelkMeetingCommonReport::reportDoubleClickWindow(int64_t type) {
  click("20003.9.19", {{"id", cid()}, {"type", to_string(type)}});
}

void ZelkMeetingCommonReport::reportMoreMenuClickInfo(int64_t subproject) {
  click("20003.9.6", {{"id", cid()}, {"subproject", to_string(subproject)}, {"rodezi", "0"}});
}

void ZelkMeetingCommonReport::reportViewMeetingInfo() { click("20003.9.15", {{"id", cid()}}); }

void ZelkMeetingCommonReport::reportShareMeetingInfo() {
  click("20003.9.78", {{"eventid", cid()}});
}

void ZelkMeetingCommonReport::reportCopyAndShareConfInfo(int64_t sub, int64_t source) {
  click("20003.9.16", {{"id", cid()}, {"source", to_string(source)}, {"sub", to_string(sub)}});
}

// An absent media type does not equal audio, so it is sent as "0", like any type other than audio.
void ZelkMeetingCommonReport::reportFeedback(std::optional<MediaType> mediaType) {
  click("20003.9.14", {{"id", cid()}, {"rodezi", flag(mediaType == MediaType::audio)}});
}

void ZelkMeetingCommonReport::reportPrepareSetting(int64_t confId) {
  click("20003.9.60", {{"id", to_string(confId)}});
}

void ZelkMeetingCommonReport::reportMeetingHangup(int64_t type) {
  click("20003.9.24", {{"cid", cid()}, {"type", to_string(type)}, {"rodezi", "1"}});
}

void ZelkMeetingCommonReport::reportAdminLeave() {
  click("20003.9.18", {{"id", cid()}, {"rodezi", "0"}});
}

void ZelkMeetingCommonReport::reportMeetingRemind(const std::string& eventId) {
  click("60001.1.60", {{"event_id", eventId}});
}

// Sends the quality counters gathered in the conference's trace. With good 3, bad 1 and the others
// 0, the sum is 4 and the parameters are "3", "0", "1" and "0"; when the sum is 0, nothing is
// sent.
void ZelkMeetingCommonReport::reportNetworkStatusStatistic() {
  const auto conference = ZelkBaseReport::serviceConference();
  if (!conference) return;
  const Json& stats = conference->traceReport.mediaNetwork;
  Json params = {{"id", cid()}};
  int64_t sum = 0;
  for (const char* key : {"good", "medium", "bad", "disconnect"}) {
    auto it = stats.find(key);
    // A counter that is missing or not an integer counts as 0, which avoids the exception get()
    // would throw on a value such as a string.
    const int64_t count = it != stats.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
    sum += count;
    params[key] = to_string(count);
  }
  if (sum <= 0) return;
  show("20003.3.4", std::move(params));
}

// The notice decides both whose details are sent and the type code. Notices without a case end the
// method with no event and no upload.
void ZelkMeetingCommonReport::reportWeakStatus(const std::shared_ptr<Conference>& conference,
                                               NoticeType notice,
                                               std::optional<int64_t> audioDeviceStatus) {
  if (!conference) return;
  MemberPtr member;
  std::string type;
  switch (notice) {
    case NoticeType::wekNetworkOther:
      member = conference->getJoinedOpposite();
      type = "2";
      break;
    case NoticeType::weakNetworkSelf:
      member = conference->currentMember();
      // Exactly two joined members give "1"; any other count gives "3", including a user who is
      // alone.
      type = conference->joinedMembers.size() == 2 ? "1" : "3";
      break;
    case NoticeType::udpError:
      member = conference->currentMember();
      type = "4";
      break;
    case NoticeType::audioDeviceError:
      member = conference->currentMember();
      // The device status matters only for this notice. If it maps to empty text, the event is
      // still sent with an empty type.
      type = audioDeviceType(audioDeviceStatus);
      break;
    default:
      return;
  }
  // The member can be null, so each field taken from it has a fallback: uid "0", anonymous "0",
  // and empty name and media status. That keeps the set of keys the same in every event.
  Json params = {
      {"type", type},
      {"cid", to_string(conference->cid)},
      {"meeting_source",
       conference->meetingSource ? wireValue(*conference->meetingSource) : std::string("-1")},
      {"front", "1"},
      {"personImid", member ? to_string(member->uid) : "0"},
      {"anonymous", flag(member && member->isAnonymous)},
      {"displayName", member ? member->_getShowName() : ""},
      {"mediaStatus", member ? member->mediaStatus.value_or("") : ""}};
  // Passes a copy, because the upload below needs the same parameters. The move has to stay in the
  // last use; swapping the two statements would send a moved-from object here.
  show("20003.15.4", params);
  // This function is not a coroutine, so the upload task is detached and the caller does not wait
  // for its result.
  engine::detach(SettingsUtil::logUpload(QELogType::commonEvent, std::move(params),
                                         "conf_weak_network_toast"));
}

void ZelkMeetingCommonReport::reportAINote(int64_t source) {
  click("20010.1.32", {{"cid", cid()}, {"source", to_string(source)}});
}

void ZelkMeetingCommonReport::reportJoinMidWayToNote(int64_t source) {
  click("20010.1.36", {{"cid", cid()}, {"source", to_string(source)}});
}

void ZelkMeetingCommonReport::reportJoinMidWayNotify() { click("20010.1.35", {{"cid", cid()}}); }

void ZelkMeetingCommonReport::reportAIReportGuide() { click("20003.9.35", {{"id", cid()}}); }

void ZelkMeetingCommonReport::reportSideBarOpen(int64_t type) {
  click("20003.9.28", {{"cid", cid()}, {"type", to_string(type)}});
}

void ZelkMeetingCommonReport::reportSideBarClose(int64_t type) {
  click("20003.9.29", {{"cid", cid()}, {"type", to_string(type)}});
}

void ZelkMeetingCommonReport::reportMeetingSummary(int64_t type) {
  click("20003.9.31", {{"id", cid()}, {"type", to_string(type)}});
}

// Opening is "1" and closing is "2", the same coding as in the method below.
void ZelkMeetingCommonReport::reportOpenInterviewPage(bool open) {
  click("20003.15.1", {{"cid", cid()}, {"opt", open ? "1" : "2"}});
}

void ZelkMeetingCommonReport::reportOpenCodeAssetmentPage(bool open) {
  click("20003.15.2", {{"cid", cid()}, {"opt", open ? "1" : "2"}});
}

// State and type are passed on as given, without a range check, so their meaning is fixed by the
// caller.
void ZelkMeetingCommonReport::reportScreenShareInfo(int64_t state, int64_t type) {
  click("20003.9.3",
        {{"id", cid()}, {"type", to_string(type)}, {"rodezi", "0"}, {"state", to_string(state)}});
}

// Source and "rodezi" are constants of this event; only the state varies between calls.
void ZelkMeetingCommonReport::reportScreenShareAudio(int64_t state) {
  click("20003.9.4",
        {{"id", cid()}, {"state", to_string(state)}, {"source", "1"}, {"rodezi", "0"}});
}

void ZelkMeetingCommonReport::reportShareSmallMicInfo() { click("20003.11.16", {{"cid", cid()}}); }
