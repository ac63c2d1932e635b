/*
 * Turns feature events into report records and hands them to ZelkBaseReport::send, to
 * LocalReport::uploadLocalReport for screen-shots or to LocalReport::uploadLocalOtherReport for
 * the waiting room. The helpers at the top merge the common fields with those of one event, so the
 * public methods mostly pick an event id and format values as text. No state is kept here: the
 * meeting comes from the report cid, from the caller or, for timers, from the current conference.
 * Some reports are dropped when there is no meeting, and that check differs by class.
 */
#include "app/meeting/model/report/feature_usage_reports.h"

#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/zelk_base_report.h"
#include "app/services/convert_utils.h"
#include "app/services/local_report.h"

namespace {

using std::to_string;

// Extra fields are copied over the common ones, so an extra named "id" or "source" would replace
// the common value. With the default empty object the record is just those two.
void board(const char* eventId, const std::string& source, Json extra = Json::object()) {
  Json params = {{"id", ZelkBaseReport::getReportCid()}, {"source", source}};
  for (auto& [k, v] : extra.items()) params[k] = v;
  ZelkBaseReport::send(eventId, std::move(params));
}

// Sends two records: the event itself, then the general scale operation. A zoom in thus gives
// "20003.4.1" followed by "20003.4.6".
void scale(const char* eventId) {
  ZelkBaseReport::send(eventId, {{"id", ZelkBaseReport::getReportCid()}});
  ZelkScreenScaleReport::reportScreenScaleOp();
}

// Works as board does but without a "source"; a chat event that needs one passes it in extra.
void chat(const char* eventId, Json extra = Json::object()) {
  Json params = {{"id", ZelkBaseReport::getReportCid()}};
  for (auto& [k, v] : extra.items()) params[k] = v;
  ZelkBaseReport::send(eventId, std::move(params));
}

// Wraps the fields under "param" beside a fixed report key. The parameter is taken by value and
// moved on, so callers hand over their object and must not read it afterwards.
void waitingRoom(Json param) {
  Json body = {{"report_key", "conf_waiting_room"}, {"param", std::move(param)}};
  LocalReport::uploadLocalOtherReport("business_report", body, true);
}

// Adds the key only when the booking has an invitation id; otherwise "uri_sign" is absent rather
// than empty.
void withUriSign(Json& param, const Conference& conference) {
  if (conference.bookingInfo.invitationId) param["uri_sign"] = *conference.bookingInfo.invitationId;
}

}  // namespace

void RezizOdiviReport::reportRezizodiviMouse(const std::string& s) { board("20003.13.31", s); }
void RezizOdiviReport::reportRezizodiviToolSelect(const std::string& s) { board("20003.13.3", s); }
void RezizOdiviReport::reportRezizodiviPen(const std::string& s, uint32_t color, int64_t width) {
  // Values are sent as text, so width 3 becomes "3"; the colour goes through HexColor::toHex
  // first.
  board("20003.13.4", s, {{"color", HexColor::toHex(color)}, {"width", to_string(width)}});
}
void RezizOdiviReport::reportRezizodiviHighlighter(const std::string& s, uint32_t color,
                                                   int64_t width) {
  board("20003.13.5", s, {{"color", HexColor::toHex(color)}, {"width", to_string(width)}});
}
void RezizOdiviReport::reportRezizodiviEraser(const std::string& s) { board("20003.13.6", s); }
void RezizOdiviReport::reportRezizodiviGraph(const std::string& s, int64_t shape,
                                             int64_t transparency, int64_t width) {
  board("20003.13.7", s,
        {{"shape", to_string(shape)},
         {"transparency", to_string(transparency)},
         {"width", to_string(width)}});
}
void RezizOdiviReport::reportRezizodiviText(const std::string& s, int64_t size) {
  board("20003.13.29", s, {{"size", to_string(size)}});
}
void RezizOdiviReport::reportRezizodiviClear(const std::string& s, int64_t clear) {
  board("20003.13.8", s, {{"clear", to_string(clear)}});
}
void RezizOdiviReport::reportRezizodiviSave(const std::string& s) { board("20003.13.10", s); }
void RezizOdiviReport::reportRezizodiviPermission(const std::string& s, int64_t type, bool enable) {
  // The flag is sent as "1" or "0": type 2 with enable false adds "type" "2" and "enable" "0".
  board("20003.13.9", s, {{"type", to_string(type)}, {"enable", enable ? "1" : "0"}});
}
void RezizOdiviReport::reportRezizodiviExit(const std::string& s) { board("20003.13.11", s); }
void RezizOdiviReport::reportRezizodiviUndo(const std::string& s) { board("20003.13.32", s); }
void RezizOdiviReport::reportRezizodiviRedo(const std::string& s) { board("20003.13.33", s); }
void RezizOdiviReport::reportRezizodiviIconClick(const std::string& s) {
  board("20003.13.13", s, {{"member", "0"}});
}

void ZelkScreenScaleReport::reportScreenZoomIn() { scale("20003.4.1"); }
void ZelkScreenScaleReport::reportScreenZoomOut() { scale("20003.4.2"); }
void ZelkScreenScaleReport::reportScreenAdapt() { scale("20003.4.3"); }
void ZelkScreenScaleReport::reportScreenTouchZoomIn() { scale("20003.4.4"); }
void ZelkScreenScaleReport::reportScreenTouchZoomOut() { scale("20003.4.5"); }
// Sends directly and not through scale, which calls this method itself; going through scale would
// recurse without end.
void ZelkScreenScaleReport::reportScreenScaleOp() {
  ZelkBaseReport::send("20003.4.6", {{"id", ZelkBaseReport::getReportCid()}});
}

void ZelkScreenShotReport::screenShotReport(int64_t cid, ScreenShotSource source) {
  _report(cid, "20010.1.24", source);
}
void ZelkScreenShotReport::screenShotBtnHoverReport(int64_t cid) {
  _report(cid, "20010.1.23", std::nullopt);
}
// Common path of both screen-shot events. It fills a ReportData itself and uses the caller's cid
// under the key "cid", not the report cid under "id".
void ZelkScreenShotReport::_report(int64_t cid, const std::string& eventId,
                                   std::optional<ScreenShotSource> source) {
  // Zero and negative cids produce no record.
  if (cid <= 0) return;
  Json params = {{"cid", to_string(cid)}};
  // The hover event passes no source, so its record has no such key.
  if (source) params["source"] = to_string(enumPosition(*source));
  ReportData data;
  data.repId = eventId;
  data.repParams = std::move(params);
  data.repType = "click";
  LocalReport::uploadLocalReport(data);
}

void ZelkScreenShareReport::reportClearScreen(int64_t button, int64_t cid) {
  // The "id" here is the cid given by the caller; the report cid is not consulted.
  ZelkBaseReport::send("20003.11.12", {{"id", to_string(cid)}, {"button", to_string(button)}});
}

void MeetingTimerReport::reportTopicTimerGuideClick() { _reportId("20004.2.3"); }
void MeetingTimerReport::reportStartTimer() { _reportId("20004.2.4"); }
void MeetingTimerReport::reportPauseTimer() { _reportId("20004.2.5"); }
void MeetingTimerReport::reportStopTimer() { _reportId("20004.2.6"); }
void MeetingTimerReport::reportNewSetTimer() { _reportNewId("20003.9.56", std::nullopt); }
void MeetingTimerReport::reportNewShowPanel(const std::string& source) {
  _reportNewId("20003.9.55", source);
}
// The record carries the meeting's media type and calendar event as well as its cid. "source" is
// "2" for an audio meeting and "1" for any other media type; a booking without an event id gives
// an empty "event_id", so the key is always there.
void MeetingTimerReport::_reportId(const std::string& eventId) {
  const auto conference = ZelkBaseReport::serviceConference();
  if (!conference) return;
  ZelkBaseReport::send(eventId, {{"cid", to_string(conference->cid)},
                                 {"source", conference->mediaType == MediaType::audio ? "2" : "1"},
                                 {"event_id", conference->bookingInfo.eventId.value_or("")}});
}
// Leaner form for the newer timer events: the cid, and a source if one is given. Setting a timer
// passes none, showing the panel passes its own.
void MeetingTimerReport::_reportNewId(const std::string& eventId,
                                      std::optional<std::string> source) {
  const auto conference = ZelkBaseReport::serviceConference();
  if (!conference) return;
  Json params = {{"cid", to_string(conference->cid)}};
  if (source) params["source"] = *source;
  ZelkBaseReport::send(eventId, std::move(params));
}

void ZelkMeetingIMReport::reportMeetingChatClick() { chat("20003.7.1"); }
void ZelkMeetingIMReport::reportExpressReplyClick() { chat("20003.7.4", {{"source", "1"}}); }
// The kind of message is told by the event id alone: "20003.7.5" for an emoji, "20003.7.6" for
// anything else.
void ZelkMeetingIMReport::reportMsgSend(bool isEmoji) { chat(isEmoji ? "20003.7.5" : "20003.7.6"); }
void ZelkMeetingIMReport::reportChatPopOpenOrClose(bool show) {
  chat(show ? "20003.7.8" : "20003.7.7");
}

ZelkAudioDeviceReportType ZelkAudioDeviceReport::reportType(
    std::optional<ZelkAudioSessionPort> port) {
  // No port counts as the built-in microphone, the same answer as for ports that have no case
  // below.
  if (!port) return ZelkAudioDeviceReportType::builtInMicrophone;
  switch (*port) {
    case ZelkAudioSessionPort::headphones:
      return ZelkAudioDeviceReportType::wiredHeadset;
    case ZelkAudioSessionPort::bluetooth:
      return ZelkAudioDeviceReportType::bluetoothHeadset;
    case ZelkAudioSessionPort::other:
      return ZelkAudioDeviceReportType::otherUnknownDevice;
    // Takes in ZelkAudioSessionPort::none, which report passes when it has no device. A port added
    // to the enum later also lands here until it gets its own case.
    default:
      return ZelkAudioDeviceReportType::builtInMicrophone;
  }
}

void ZelkAudioDeviceReport::report(int64_t cid, const AudioDeviceInfo* info,
                                   ZelkAudioDeviceReportSource source) {
  if (cid == 0) return;
  // The device pointer may be null. The port is then none, so "type" becomes the built-in
  // microphone, while "device_id" and "device_name" stay in the record as JSON null.
  const ZelkAudioSessionPort port = info ? info->portType : ZelkAudioSessionPort::none;
  ZelkBaseReport::send("20003.3.7", {{"cid", to_string(cid)},
                                     {"source", wireValue(source)},
                                     {"type", wireValue(reportType(port))},
                                     {"device_id", info ? Json(info->deviceId) : Json()},
                                     {"device_name", info ? Json(info->deviceName) : Json()},
                                     {"device_type", enumText(port)}});
}

// The status code is sent as text, so 0 gives "0". "uri_sign" depends on the booking, as in the
// other waiting room reports.
void ZelkWaitingRoomReport::signIn(const Conference& conference, int64_t statusCode) {
  Json param = {{"opt", "1"}, {"action", "sign_in"}};
  withUriSign(param, conference);
  param["to_schedule"] = "0";
  param["status_code"] = to_string(statusCode);
  waitingRoom(std::move(param));
}

void ZelkWaitingRoomReport::willJoinConf(const Conference& conference) {
  Json param = {{"opt", "2"}, {"action", "will_join"}, {"to_start", "0"}};
  withUriSign(param, conference);
  waitingRoom(std::move(param));
}

void ZelkWaitingRoomReport::signOut(const Conference& conference) {
  Json param = {{"opt", "2"}, {"action", "sign_out"}};
  withUriSign(param, conference);
  waitingRoom(std::move(param));
}

// Puts the received notification beside the state of the local meeting. The "check_" fields come
// from the notification, while "uri_sign" and "client_status" come from the conference, so the two
// sides can be compared in one record.
void ZelkWaitingRoomReport::checkNotify(const Conference* conference,
                                        const MultimediaCheckInfo& notify) {
  // The conference is a pointer here because there may be none; the notification is then not
  // reported.
  if (!conference) return;
  // Absent values are replaced so that the keys stay: the platform by "unknown", the ids by empty
  // text.
  Json param = {{"check_action", enumName(notify.action)},
                {"check_plat", notify.plat.value_or("unknown")},
                {"check_uri", notify.inviteId.value_or("")},
                {"check_meeting_id", notify.meetingId.value_or("")},
                {"check_uid", to_string(notify.uid)},
                {"check_cid", notify.cid.value_or("")}};
  withUriSign(param, *conference);
  // The client status is read at the time of the report, not when the notification was made.
  param["client_status"] = enumText(conference->clientStatus());
  waitingRoom(std::move(param));
}
