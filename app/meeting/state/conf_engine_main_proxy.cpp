// What any meeting window asks of the main meeting engine. In the main
// engine a request acts at once where it can; otherwise it is relayed to
// the main engine, whose dispatcher carries it out. Some requests also
// bring the client to the front, since their answer is a window.
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_preview_wrapper.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/state/conf_engine_params.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// Sends one way: no result comes back, so a caller cannot tell whether the main engine acted.
// Being void, it can be returned directly from the void methods below. The command goes out first,
// then the separate event that brings the client forward.
void relay(const char* command, Json params = Json::object(), bool front = false) {
  ConfEngineStateUtil::callMeetingMethod(std::move(params), {ConfFrontEngineType::voipMain},
                                         command);
  if (front) engine::detach(sendHostEvent("active_current_app"));
}

// Anything that is not a map, null and lists included, becomes {}, so the receiver can look up
// keys without checking the kind first.
Json mapOrEmpty(const Json& params) { return params.is_object() ? params : Json::object(); }

}  // namespace

// Both branches of rejectConference build their message here, so the main engine gets the same
// keys whichever window rejects the call.
Json ConfEngineVoipMain::_callParamsForReject(const Conference& conference, int64_t reason) const {
  Json map = _callParams(conference, false);
  map["reason"] = reason;
  return map;
}

void ConfEngineVoipMain::rejectConference(const Conference& conference, int64_t reason) {
  if (!isFromSelfEngine()) {
    relay("main_engine_reject_conference", _callParamsForReject(conference, reason));
    return;
  }
  // Already in the main engine, so the same command and map go straight to toFrontCommand, encoded
  // for the channel.
  toFrontCommand("main_engine_reject_conference",
                 toEncodable(_callParamsForReject(conference, reason)));
}

void ConfEngineVoipMain::microphoneAction() {
  // The relayed text must be one of the names in mainWindowCommand's tool bar list. There it
  // reaches the tool bar's command slot, while the local call below uses the buttonClick slot; the
  // camera and record methods follow the same pattern.
  if (!isFromSelfEngine()) return relay("microphone_click");
  clickMainToolBar(ConfButton::microphone);
}

void ConfEngineVoipMain::cameraAction() {
  if (!isFromSelfEngine()) return relay("camera_click");
  clickMainToolBar(ConfButton::camera);
}

void ConfEngineVoipMain::recordAction() {
  if (!isFromSelfEngine()) return relay("record_click");
  clickMainToolBar(ConfButton::record);
}

void ConfEngineVoipMain::memberAction() {
  // Relayed, this runs the window's memberClick action and not the tool bar, and the client comes
  // to the front because the list appears there.
  if (!isFromSelfEngine()) return relay("member_click", Json::object(), true);
  clickMainToolBar(ConfButton::member);
}

void ConfEngineVoipMain::openChat() {
  if (!runsInOwnEngine()) return relay("open_chat", Json::object(), true);
  _openChat();
}

void ConfEngineVoipMain::_openChat() {
  Conference* conference = _getCurrentConf();
  // Unlike most handlers, which skip quietly without a conference, this one throws. The
  // "open_chat" command also leads here, so the exception then leaves through mainWindowCommand.
  if (!conference) throw std::logic_error("open_chat: the main engine has no conference");
  updateConference(*conference, true);
  engine::detach(sendHostEvent("conf_open_chat"));
}

void ConfEngineVoipMain::showSetupTimerPage(const Json& params) {
  // The two paths end differently: a relayed request reaches the timerPage hook through
  // contentCommand, while in the main engine the host is asked directly.
  if (!isFromSelfEngine()) return relay("show_setup_timer_page", mapOrEmpty(params));
  engine::detach(
      ZelkMeetingChannel::toHostCommand("show_setup_timer_page", toEncodable(mapOrEmpty(params))));
}

void ConfEngineVoipMain::initConfTimer() {
  if (!isFromSelfEngine()) return relay("init_conf_timer");
  _initConfTimerStatus();
}

void ConfEngineVoipMain::playTimerCountDownAudio() {
  if (!isFromSelfEngine()) return relay("play_timer_count_down_audio");
  _playTimerCountDownAudio();
}

void ConfEngineVoipMain::changeMirror(bool on) {
  // This window's own preview follows at once, the meeting's camera after
  // the relay.
  ZelkTeklSdkPreviewWrapper::instance().changeLocalPreviewMirror(on);
  // The double braces matter: a list made up of pairs that start with a text becomes the object
  // {"on": true}, whereas Json{"on", on} would be the array ["on", true].
  relay("set_mirror", Json{{"on", on}});
}

// From here to the end the methods do not ask which engine they run in. Each one is relayed, so a
// call made in the main engine also goes through the dispatcher.
void ConfEngineVoipMain::changeArSkin(bool on) { relay("set_beauty", Json{{"on", on}}); }
void ConfEngineVoipMain::changeVirtualBG(const std::string& path) {
  relay("set_virtual_bg", Json{{"path", path}});
}
void ConfEngineVoipMain::setNoiseReductionEnable(bool enable) {
  relay("set_noise_reduction", Json{{"enable", enable}});
}
// Sets a definite state, while menuActionCheckShareAuido below flips a flag in the conference and
// sends no value.
void ConfEngineVoipMain::menuActionShareAudioNow(bool on) {
  relay("share_audio_now", Json{{"on", on}});
}
void ConfEngineVoipMain::menuActionCheckShareAuido() { relay("check_share_audio"); }
void ConfEngineVoipMain::menuActionCopyConfInfo() { relay("copy_conf_info"); }
void ConfEngineVoipMain::menuActionShareToChat() { relay("share_to_chat"); }
void ConfEngineVoipMain::menuActionInviteMember() { relay("invite_member"); }
void ConfEngineVoipMain::menuActionLockConf() { relay("lock_conf"); }
void ConfEngineVoipMain::menuActionMuteAll() { relay("mute_all"); }
void ConfEngineVoipMain::menuActionUnmuteAll() { relay("unmute_all"); }
void ConfEngineVoipMain::setShareWatermark(bool on) {
  relay("set_share_water_mark", Json{{"on", on}});
}
void ConfEngineVoipMain::menuActionHangup() { relay("hangup"); }
// The map has to hold a boolean "simpleMode"; with {} the main engine accepts the command but
// opens nothing.
void ConfEngineVoipMain::menuActionNetworkCheck(const Json& params) {
  relay("network_check", mapOrEmpty(params));
}
void ConfEngineVoipMain::startAnnotation() { relay("conf_start_annotation"); }
// The value is sent even when false, because the receiver takes a missing "allow" for true.
void ConfEngineVoipMain::menuActionAllowRecognize(bool allow) {
  relay("allow_recognize", Json{{"allow", allow}});
}
// The dispatcher matches the quoted command, not the method's name, so these texts must stay as
// they are spelled in mainWindowCommand.
void ConfEngineVoipMain::menuActionAlllowDisplay() { relay("allow_display"); }
void ConfEngineVoipMain::menuActionalllowModify() { relay("allow_modify"); }
void ConfEngineVoipMain::menuActionAlllowAdd() { relay("allow_add"); }
void ConfEngineVoipMain::reShare() { relay("conf_re_share"); }
void ConfEngineVoipMain::resetScreenShareScale() { relay("reset_screen_share_scale"); }
void ConfEngineVoipMain::zoomInScreenShare() { relay("zoom_in_screen_share"); }
void ConfEngineVoipMain::zoomOutScreenShare() { relay("zoom_out_screen_share"); }
void ConfEngineVoipMain::unForceMaster() { relay("un_force_master"); }
void ConfEngineVoipMain::refreshLumSharePage() { relay("refresh_lumshare_page"); }
void ConfEngineVoipMain::backLumSharePage() { relay("back_lumshare_page"); }
void ConfEngineVoipMain::unForceLumShareMaster() { relay("un_force_lumshare_master"); }
void ConfEngineVoipMain::setFloatballWindow(bool enable) {
  relay("floatball_window", Json{{"enable", enable}});
}
void ConfEngineVoipMain::askAigc() { relay("ask_aigc"); }
void ConfEngineVoipMain::startAigc() { relay("start_aigc"); }
void ConfEngineVoipMain::stopAigc() { relay("stop_aigc"); }
void ConfEngineVoipMain::expandAigc() { relay("expand_aigc"); }
void ConfEngineVoipMain::closeAigc() { relay("close_aigc"); }
// An empty map is valid: the receiver then uses source 1 and from 0.
void ConfEngineVoipMain::menuActionOpenSubtitle(const Json& params) {
  relay("open_subtitle", mapOrEmpty(params));
}
void ConfEngineVoipMain::menuActionCloseSubtitle(const Json& params) {
  relay("close_subtitle", mapOrEmpty(params));
}
void ConfEngineVoipMain::menuActionOpenCloseBarrage() { relay("open_close_barrage"); }
void ConfEngineVoipMain::timerStatusPageAction(const Json& params) {
  relay("timer_status_page_action", mapOrEmpty(params));
}
void ConfEngineVoipMain::menuActionOpenTimer() { relay("open_timer"); }

// Asks for an independent panel at the given place. The receiver checks the numbers: a height of
// -1 or a value that is not finite discards the whole rectangle, yet the panel still opens.
void ConfEngineVoipMain::openChatIMPannel(double left, double top, double width, double height) {
  relay("open_chat_im_panel",
        Json{{"independent", true},
             {"screenRect", {{"left", left}, {"top", top}, {"width", width}, {"height", height}}}},
        true);
}
void ConfEngineVoipMain::openFeedbackPage() { relay("open_feedback_page", Json::object(), true); }
void ConfEngineVoipMain::openNoteWindow() { relay("open_note_window", Json::object(), true); }
// The map passes through the dispatcher undecoded, as the command is in the tool bar's list;
// reading the place to locate is left to the installed action.
void ConfEngineVoipMain::openNoteWindowAndLocate(const Json& params) {
  relay("open_note_window_and_locate", mapOrEmpty(params), true);
}
void ConfEngineVoipMain::openMeetingTemplateWindow() {
  relay("open_meeting_template_window", Json::object(), true);
}
void ConfEngineVoipMain::openMeetingTemplateWindowAndLocate(const Json& params) {
  relay("open_meeting_template_window_and_locate", mapOrEmpty(params), true);
}
