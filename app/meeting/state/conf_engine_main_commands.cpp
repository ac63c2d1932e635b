// The main engine's commands that other windows send and that its services
// or the main window's state holders carry out: rings that several windows
// start and stop, the chat emoji, the shared audio, the share watermark, the
// tool bar's clicks and selections, the small window and stopping shares. Both
// sit above this library; the module centre and the main window install what
// they do.
#include <cmath>

#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/config/ar_config_logic.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/enum_traits.h"
#include "app/meeting/model/report/ai_usage_reports.h"
#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/state/conf_engine_params.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/services/json_text.h"
#include "app/services/toast_util.h"
#include "app/shell/app_runtime.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// The "screenRect" of "open_chat_im_panel"; empty unless all four are
// finite numbers and the size is not negative.
QRectF chatScreenRect(const Json& params) {
  // An empty rectangle means "no usable placement", so one bad field discards the other three as
  // well. Integers pass is_number just as fractions do, and left and top may be negative: -800,
  // 40, 300, 500 is accepted, while a width of -1 is not.
  if (!params.is_object()) return {};
  const auto found = params.find("screenRect");
  if (found == params.end() || !found->is_object()) return {};
  double v[4];
  const char* keys[] = {"left", "top", "width", "height"};
  for (int i = 0; i < 4; ++i) {
    const auto value = found->find(keys[i]);
    if (value == found->end() || !value->is_number()) return {};
    v[i] = value->get<double>();
    if (!std::isfinite(v[i])) return {};
  }
  if (v[2] < 0 || v[3] < 0) return {};
  return QRectF(v[0], v[1], v[2], v[3]);
}

// The set lives in a function-local static, built on first use, so it can be installed from any
// start-up code without depending on the order in which globals are built. All callers in the
// process share this one set; the two functions below work the same way.
ConfEngineVoipMain::ServiceActions& serviceActions() {
  static ConfEngineVoipMain::ServiceActions actions;
  return actions;
}

ConfEngineVoipMain::ToolBarActions& toolBarActions() {
  static ConfEngineVoipMain::ToolBarActions actions;
  return actions;
}

ConfEngineVoipMain::WindowActions& windowActions() {
  static ConfEngineVoipMain::WindowActions actions;
  return actions;
}

// The member is tested before it is dereferenced, because a share may carry no member. A lumShare
// started by somebody else gives false.
bool sharesOwnLumShare(const Conference& conference) {
  const auto& share = conference.shareData;
  return share.shareType == ZelkMeetingShareType::lumShare && share.shareMember &&
         share.shareMember->isSelf();
}

// T is named at each call, so that a literal such as "" becomes a std::string and not a char
// pointer.
template <typename T>
T paramOr(const Json& params, const char* key, T fallback) {
  return conf_engine::valueAt<T>(params, key).value_or(std::move(fallback));
}

}  // namespace

// Replaces the whole set, so an installer has to pass all its actions at once: a slot it leaves
// empty loses what was there before. Callers test a slot before using it, which makes an empty one
// a request that does nothing.
void ConfEngineVoipMain::setServiceActions(ServiceActions actions) {
  serviceActions() = std::move(actions);
}

void ConfEngineVoipMain::setToolBarActions(ToolBarActions actions) {
  toolBarActions() = std::move(actions);
}

// The local way to the tool bar, taken by the proxy methods when they already run in the main
// engine. Requests from other windows arrive as text commands and go to the command slot instead,
// so both slots have to be installed.
void ConfEngineVoipMain::clickMainToolBar(ConfButton button) {
  if (toolBarActions().buttonClick) toolBarActions().buttonClick(button);
}

void ConfEngineVoipMain::setWindowActions(WindowActions actions) {
  windowActions() = std::move(actions);
}

// In the main engine only stopAllShare runs. A request from another window goes through the
// "conf_stop_share" branch of mainWindowCommand, which also ends an own lumShare stream, closes
// the subtitle window and reports the end of the share.
void ConfEngineVoipMain::stopShare() {
  if (isFromSelfEngine()) {
    if (serviceActions().stopAllShare) serviceActions().stopAllShare();
    return;
  }
  ConfEngineStateUtil::callMeetingMethod(Json::object(), {ConfFrontEngineType::voipMain},
                                         "conf_stop_share");
}

void ConfEngineVoipMain::selectEmoji(const std::string& name) {
  // The brackets are added before the paths split, so "smile" travels as "[smile]" and the
  // receiving branch in serviceCommand sends the text on unchanged. Adding them there too would
  // double them.
  const std::string item = "[" + name + "]";
  if (isFromSelfEngine()) {
    if (serviceActions().sendChatMessage) serviceActions().sendChatMessage(item);
    return;
  }
  ConfEngineStateUtil::callMeetingMethod(Json{{"itemName", item}},
                                         {ConfFrontEngineType::voipMain}, "select_emoji");
}

namespace {

// The preview is switched ahead of the first suspension, so the picture does not wait for the
// awaited setting.
QCoro::Task<void> setMirror(bool on) {
  ZelkTeklSdkWrapper::instance().changeLocalPreviewMirror(on);
  co_await ArConfigLogic::setArVideoMirrorSwitch(on);
}

QCoro::Task<void> setNoiseReduction(bool enable) {
  auto rtc = ZelkTeklSdkWrapper::instance().audioSetEnhaceDenoiseStatus(enable);
  // The preference is written only after the audio call has finished; if that call throws, the
  // stored value stays as it was.
  co_await std::move(rtc);
  co_await ZelkAppConfigStorage::setBoolValueToUserSharePref("EnableNoiseReduction_v2", enable);
}

}  // namespace

// The result tells whether the command is known here, not whether it worked: the settings run as
// detached tasks and may still be under way on return. A switch whose value is missing reads as
// false, so a bare "set_mirror" turns mirroring off.
bool ConfEngineVoipMain::deviceSettingsCommand(const std::string& command,
                                               const channels::EncodableValue& encoded) {
  const Json params = fromEncodable(encoded);
  if (command == "set_mirror") {
    engine::detach(setMirror(paramOr<bool>(params, "on", false)));
  } else if (command == "set_noise_reduction") {
    engine::detach(setNoiseReduction(paramOr<bool>(params, "enable", false)));
  } else if (command == "set_beauty") {
    engine::detach(ArConfigLogic::setArBeautySwitch(paramOr<bool>(params, "on", false)));
  } else if (command == "set_virtual_bg") {
    engine::detach(
        ArConfigLogic::setARVirtualBgSelectedItem(paramOr<std::string>(params, "path", "")));
  } else if (command == "set_virtual_bg_guide") {
    engine::detach(ZelkAppConfigStorage::setBoolValueVirtualBGGuide(
        paramOr<std::string>(params, "key", ""), paramOr<bool>(params, "on", false)));
  } else if (command == "set_virtual_bg_picture_path") {
    // The value is a text that itself holds JSON, such as ["a.png","b.png"], which becomes two
    // paths. Without the text the command counts as handled and the stored list is left alone.
    const auto text = conf_engine::valueAt<std::string>(params, "picList");
    if (!text) return true;
    // The list travels as JSON text; anything but a list of texts is the
    // sender's error.
    auto paths = bounded_json::parseOrThrow<Json>(*text).get<std::vector<std::string>>();
    // Parsing is already done here, outside the detached task, so a malformed list throws to the
    // caller of this method and no setting is touched.
    engine::detach(ArConfigLogic::setARVirtualBgPicturePath(std::move(paths)));
  } else {
    return false;
  }
  return true;
}

// Tries three groups in turn: the tool bar's names, contentCommand, then the branches below. The
// first match wins, so a name used in two groups would reach only the earlier one. False means
// that none of them knows the command.
bool ConfEngineVoipMain::mainWindowCommand(const std::string& command,
                                           const channels::EncodableValue& encoded) {
  // These commands are handed over with their parameters still encoded, and the installed action
  // has to decode them. Supporting another one needs its name here and a case in that action.
  static const char* const kToolBarCommands[] = {"microphone_click",
                                                 "camera_click",
                                                 "hangup",
                                                 "record_click",
                                                 "start_aigc",
                                                 "ask_aigc",
                                                 "stop_aigc",
                                                 "expand_aigc",
                                                 "close_aigc",
                                                 "open_note_window",
                                                 "open_note_window_and_locate",
                                                 "open_meeting_template_window",
                                                 "open_meeting_template_window_and_locate",
                                                 "update_button_select_status",
                                                 "reset_buttons_election",
                                                 "update_arrow_select_status"};
  for (const char* name : kToolBarCommands) {
    if (command != name) continue;
    // Reported whether or not an action is installed, and before it runs.
    if (command == "expand_aigc") ZelkAIGCReport::aigcEntryClickReport("1");
    if (toolBarActions().command) toolBarActions().command(command, encoded);
    return true;
  }
  if (contentCommand(command, encoded)) return true;
  const auto& window = windowActions();
  const auto& services = serviceActions();
  if (command == "conf_stop_share") {
    // The share data is read before stopAllShare is called. The stream is stopped separately only
    // if the current member is the one sharing; a lumShare of another member skips this step.
    const Conference* conference = _getCurrentConf();
    if (conference && sharesOwnLumShare(*conference) && window.stopLumShareStream)
      window.stopLumShareStream();
    if (services.stopAllShare) services.stopAllShare();
    if (const auto& close = mainContentHooks().closeSubtitleWindow) close();
    // Without the query installed the share is reported as not an application, that is with 0 as
    // the second argument.
    const bool application = window.lastShareWasApplication && window.lastShareWasApplication();
    ZelkMeetingCommonReport::reportScreenShareInfo(0, application ? 1 : 0);
  } else if (command == "close_rezizodivi_window") {
    if (services.stopRezizodivi) services.stopRezizodivi();
  } else if (command == "floatball_window") {
    const bool enable = paramOr<bool>(fromEncodable(encoded), "enable", false);
    if (window.floatballWindow) window.floatballWindow(enable);
  } else if (command == "member_click") {
    if (window.memberClick) window.memberClick();
  } else if (command == "open_chat") {
    _openChat();
  } else if (command == "invite_member") {
    if (window.inviteMember) window.inviteMember();
  } else if (command == "un_force_master") {
    MeetingLog::waring("shareWindowTag", MeetingContext::ui, "unForceMaster");
    if (window.unForceMaster) window.unForceMaster();
  } else if (command == "white_board_tool_save_annotate_share") {
    const auto path = paramOr<std::string>(fromEncodable(encoded), "filePath", "");
    if (!path.empty() && window.saveAnnotateShare) window.saveAnnotateShare(path);
  } else if (command == "mute_all" || command == "unmute_all" || command == "lock_conf") {
    // The outer test admits three names, so whatever is neither "mute_all" nor "unmute_all" is
    // taken for "lock_conf". A fourth name added to that test alone would lock the conference.
    const auto& act = command == "mute_all"     ? window.muteAll
                      : command == "unmute_all" ? window.unMuteAll
                                                : window.lockConf;
    if (act) act();
  } else if (command == "allow_add" || command == "allow_modify" || command == "allow_display") {
    // One slot serves all three permissions and tells them apart by the command's text, so
    // renaming a command also affects the installed action.
    if (window.annotationPermission) window.annotationPermission(command);
  } else if (command == "allow_recognize") {
    // The default is true here, unlike the other switches in this method: a message without
    // "allow" permits recognition, and a sender that wants to forbid it must say false.
    const bool allow = paramOr<bool>(fromEncodable(encoded), "allow", true);
    if (window.recognizeState) window.recognizeState(allow);
  } else if (command == "open_close_barrage") {
    Conference* conference = _getCurrentConf();
    bool show = false;
    // Flips the flag and keeps the new value: a conference showing the popup goes from true to
    // false, and the window and the report both receive false. Without a conference, show stays
    // false and both are still told.
    if (conference) show = conference->showMessagePopup = !conference->showMessagePopup;
    if (window.barrage) window.barrage(show);
    ZelkMeetingIMReport::reportChatPopOpenOrClose(show);
  } else if (command == "refresh_lumshare_page" || command == "back_lumshare_page") {
    // One slot handles both commands; true asks for the way back, false for a refresh.
    if (window.lumSharePage) window.lumSharePage(command == "back_lumshare_page");
  } else if (command == "open_timer") {
    if (window.showTimerPage) window.showTimerPage();
  } else if (command == "play_timer_count_down_audio") {
    _playTimerCountDownAudio();
  } else if (command == "init_conf_timer") {
    _initConfTimerStatus();
  } else if (command == "copy_conf_info") {
    engine::detach(copyConfInfo());
  } else if (command == "share_to_chat") {
    engine::detach(shareConfToChat());
  } else {
    return false;
  }
  return true;
}

// Returns true for each name it knows even when the matching hook is empty, so an uninstalled hook
// never makes the caller go on searching for another handler.
bool ConfEngineVoipMain::contentCommand(const std::string& command,
                                        const channels::EncodableValue& encoded) {
  const auto& hooks = mainContentHooks();
  // Ties a command to its log text and to a hook slot by pointer to member. The slot is read from
  // hooks when the command arrives, so a hook installed or replaced later is still found.
  struct Zoom {
    const char* command;
    const char* logText;
    std::function<void()> MainContentHooks::*act;
  };
  const Zoom zooms[] = {
      {"reset_screen_share_scale", "resetScreenShareScale",
       &MainContentHooks::resetScreenShareScale},
      {"zoom_in_screen_share", "zoomInScreenShare", &MainContentHooks::zoomInScreenShare},
      {"zoom_out_screen_share", "zoomOutScreenShare", &MainContentHooks::zoomOutScreenShare}};
  for (const Zoom& zoom : zooms) {
    if (command != zoom.command) continue;
    MeetingLog::waring("shareWindowTag", MeetingContext::ui, zoom.logText);
    if (const auto& act = hooks.*zoom.act) act();
    return true;
  }
  if (command == "conf_start_annotation") {
    if (hooks.sharerEnableAnnotation) hooks.sharerEnableAnnotation();
  } else if (command == "un_force_lumshare_master") {
    MeetingLog::waring("shareWindowTag", MeetingContext::lumShare, "unForceLumShareMaster");
    if (hooks.unpinLumShareAction) hooks.unpinLumShareAction();
  } else if (command == "show_timer_status_page" || command == "show_setup_timer_page" ||
             command == "timer_status_page_action") {
    if (hooks.timerPage) hooks.timerPage(command, fromEncodable(encoded));
  } else if (command == "open_feedback_page") {
    if (hooks.openFeedbackPage) hooks.openFeedbackPage();
  } else if (command == "network_check") {
    // Only a request that names its mode opens the window.
    const auto simpleMode = conf_engine::valueAt<bool>(fromEncodable(encoded), "simpleMode");
    // The first test asks whether the mode was given, not what it is: an explicit false opens the
    // window with false.
    if (simpleMode && hooks.networkCheck) hooks.networkCheck(*simpleMode);
  } else if (command == "close_network_check") {
    if (hooks.closeNetworkCheck) hooks.closeNetworkCheck();
  } else if (command == "open_chat_im_panel") {
    const Json params = fromEncodable(encoded);
    const QRectF rect = chatScreenRect(params);
    // Parameters that are not a map yield their own end(), which the test below reads as an absent
    // key. Only a JSON true makes the panel independent; a 1 or a "true" does not.
    const auto independent = params.is_object() ? params.find("independent") : params.end();
    // An unusable screenRect does not stop the panel from opening: the hook gets an empty
    // rectangle and has to choose a place itself.
    if (hooks.openChatPanel)
      hooks.openChatPanel(rect, independent != params.end() && independent->is_boolean() &&
                                    independent->get<bool>());
  } else if (command == "open_subtitle" || command == "close_subtitle") {
    const Json params = fromEncodable(encoded);
    // Opening and closing share these defaults, so a message with an empty map gives source 1 and
    // from 0.
    const auto source = paramOr<int64_t>(params, "source", 1);
    const auto from = paramOr<int64_t>(params, "from", 0);
    if (hooks.subtitle) hooks.subtitle(command == "open_subtitle", source, from);
  } else {
    return false;
  }
  return true;
}

// Hands out the set by mutable reference, so hooks can be assigned one at a time, whereas the
// setters above replace their sets whole.
ConfEngineVoipMain::MainContentHooks& ConfEngineVoipMain::mainContentHooks() {
  static MainContentHooks hooks;
  return hooks;
}

void ConfEngineVoipMain::_playTimerCountDownAudio() {
  if (const auto& play = windowActions().playTimerCountDownAudio) play();
}

void ConfEngineVoipMain::_initConfTimerStatus() {
  const Conference* conference = _getCurrentConf();
  if (!conference) return;
  const CustomTimerEntity& timer = conference->customTimerEntity;
  // Stays empty when the timer names no operator or that member is not found in the conference;
  // the bar is still given the timer.
  std::string name;
  if (timer.opUserId) {
    if (const MemberPtr member = conference->getMemberById(*timer.opUserId))
      name = member->displayName;
  }
  // The bar may not exist at the moment, in which case the update is dropped and not kept for
  // later.
  if (auto bar = ConfEngineStateUtil::instance().deskTopBar) bar->onTimerChanged(timer, name);
}

QCoro::Task<void> ConfEngineVoipMain::copyConfInfo() {
  // A copy, not a reference: the coroutine suspends twice, and setWindowActions could replace the
  // set meanwhile, destroying the very functions in use. Missing actions, a missing detail or an
  // empty text each end it silently.
  const auto window = windowActions();
  if (!window.meetingDetail || !window.meetingCardText) co_return;
  auto detail = co_await window.meetingDetail();
  if (!detail) co_return;
  const std::string text = co_await window.meetingCardText(*detail);
  // Nothing to copy, nothing said: the toast would claim a copy that never happened.
  if (text.empty() || !window.copyText) co_return;
  ToastUtil::showNativeToast(S().global_copytoclipboard(), false, 0);
  window.copyText(text);
}

QCoro::Task<void> ConfEngineVoipMain::shareConfToChat() {
  // Copied for the same reason as in copyConfInfo. Only the meeting detail is needed here, so
  // sharing works even where the card text or the copy action is not installed.
  const auto window = windowActions();
  if (!window.meetingDetail) co_return;
  auto detail = co_await window.meetingDetail();
  if (!detail) co_return;
  engine::detach(sendHostEvent("share_conf_to_chat", toJsonText(*detail)));
}

// Holds the ring count that lets several windows share one sound. Some branches read required keys
// with at(), which throws when the key is absent or the parameters are no map; the others fall
// back to defaults.
bool ConfEngineVoipMain::serviceCommand(const std::string& command,
                                        const channels::EncodableValue& encoded) {
  const auto& actions = serviceActions();
  const Json params = fromEncodable(encoded);
  if (command == "start_ring") {
    if (params.is_null()) return true;
    // The type is read before the sound starts and before the count changes, so a message with a
    // bad type throws and leaves the count right.
    const auto type = enumFromPosition<ZelkMeetingRingType>(integerOf(params.at("type"), "type"));
    if (actions.playRing) actions.playRing(type);
    // Counted even if no ring action is installed, so that each start can be matched by its stop.
    ++ringCount;
  } else if (command == "stop_ring") {
    // Only the last of the windows that started the ring stops it.
    if (params.is_null() || ringCount <= 0) return true;
    // A surplus stop has already returned above, so the count never drops below zero here and a
    // later start still begins from 0.
    const auto type = enumFromPosition<ZelkMeetingRingType>(integerOf(params.at("type"), "type"));
    // With two windows ringing the count is 2: the first stop lowers it to 1 and the sound goes
    // on, the second reaches 0 and stops it. The decrement stands first in the condition so that
    // it also happens without a stopRing action.
    if (--ringCount == 0 && actions.stopRing) actions.stopRing(type);
  } else if (command == "select_emoji") {
    // The item's name has no default: a message without one does not read.
    const std::string item = params.at("itemName").get<std::string>();
    if (actions.sendChatMessage) actions.sendChatMessage(item);
  } else if (command == "check_share_audio") {
    Conference* conference = _getCurrentConf();
    if (!conference) return true;
    // A toggle that carries no value, so a message delivered twice restores the former state.
    // "share_audio_now" below sets a given state instead and can be repeated without harm.
    conference->shareAudioSelected = !conference->shareAudioSelected;
    updateConference(*conference, false, true);
  } else if (command == "share_audio_now") {
    Conference* conference = _getCurrentConf();
    if (!conference) return true;
    // A message without "on" starts the sharing. The conference records the new state before the
    // audio action runs, and also when no such action is installed.
    const bool on = paramOr<bool>(params, "on", true);
    conference->shareAudio = on;
    updateConference(*conference, false, true);
    if (actions.setAudioShare) actions.setAudioShare(on);
  } else if (command == "set_share_water_mark") {
    const bool on = paramOr<bool>(params, "on", false);
    // Without the action nothing changes on screen, so nothing is reported either.
    if (!actions.shareWaterMark) return true;
    actions.shareWaterMark(on);
    const Conference* conference = _getCurrentConf();
    // Reported only when the current member has isCohost set, with 13 for switching on and 14 for
    // switching off.
    if (conference && conference->currentMember() && conference->currentMember()->isCohost)
      ZelkMeetingCommonReport::reportCoAdminOp(on ? 13 : 14);
  } else {
    return false;
  }
  return true;
}

void ConfEngineVoipMain::stopRingForCalledWnd() {
  // From another engine this becomes an ordinary "stop_ring", so it obeys the count kept in the
  // main engine: if another window still rings, the sound goes on.
  if (!runsInOwnEngine()) {
    ConfEngineStateUtil::callMeetingMethod(Json{{"type", 1}}, {ConfFrontEngineType::voipMain},
                                           "stop_ring");
    return;
  }
  // No counted start is outstanding, so the sound is stopped directly and the count is left at 0
  // instead of going negative.
  if (ringCount < 1) {
    if (serviceActions().stopRing) serviceActions().stopRing(ZelkMeetingRingType::calleeCalling);
  } else {
    --ringCount;
  }
}
