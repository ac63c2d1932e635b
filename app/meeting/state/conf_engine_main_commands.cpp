// The main engine's commands that other windows send and that its services
// or the main window's state holders carry out: rings that several windows
// start and stop, the chat emoji, the shared audio, the share watermark, the
// tool bar's clicks and selections, the small window and stopping shares. Both
// sit above this library; the module centre and the main window install what
// they do.
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/config/ar_config_logic.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/enum_traits.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/state/conf_engine_params.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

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

bool sharesOwnLumShare(const Conference& conference) {
  const auto& share = conference.shareData;
  return share.shareType == ZelkMeetingShareType::lumShare && share.shareMember &&
         share.shareMember->isSelf();
}

template <typename T>
T paramOr(const Json& params, const char* key, T fallback) {
  return conf_engine::valueAt<T>(params, key).value_or(std::move(fallback));
}

}  // namespace

void ConfEngineVoipMain::setServiceActions(ServiceActions actions) {
  serviceActions() = std::move(actions);
}

void ConfEngineVoipMain::setToolBarActions(ToolBarActions actions) {
  toolBarActions() = std::move(actions);
}

void ConfEngineVoipMain::clickMainToolBar(ConfButton button) {
  if (toolBarActions().buttonClick) toolBarActions().buttonClick(button);
}

void ConfEngineVoipMain::setWindowActions(WindowActions actions) {
  windowActions() = std::move(actions);
}

void ConfEngineVoipMain::stopShare() {
  if (isFromSelfEngine()) {
    if (serviceActions().stopAllShare) serviceActions().stopAllShare();
    return;
  }
  ConfEngineStateUtil::callMeetingMethod(Json::object(), {ConfFrontEngineType::voipMain},
                                         "conf_stop_share");
}

namespace {

QCoro::Task<void> setMirror(bool on) {
  ZelkTeklSdkWrapper::instance().changeLocalPreviewMirror(on);
  co_await ArConfigLogic::setArVideoMirrorSwitch(on);
}

QCoro::Task<void> setNoiseReduction(bool enable) {
  auto rtc = ZelkTeklSdkWrapper::instance().audioSetEnhaceDenoiseStatus(enable);
  co_await std::move(rtc);
  co_await ZelkAppConfigStorage::setBoolValueToUserSharePref("EnableNoiseReduction_v2", enable);
}

}  // namespace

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
    const auto text = conf_engine::valueAt<std::string>(params, "picList");
    if (!text) return true;
    // The list travels as JSON text; anything but a list of texts is the
    // sender's error.
    auto paths = Json::parse(*text).get<std::vector<std::string>>();
    engine::detach(ArConfigLogic::setARVirtualBgPicturePath(std::move(paths)));
  } else {
    return false;
  }
  return true;
}

bool ConfEngineVoipMain::mainWindowCommand(const std::string& command,
                                           const channels::EncodableValue& encoded) {
  static const char* const kToolBarCommands[] = {"microphone_click",
                                                 "camera_click",
                                                 "hangup",
                                                 "start_aigc",
                                                 "update_button_select_status",
                                                 "reset_buttons_election",
                                                 "update_arrow_select_status"};
  for (const char* name : kToolBarCommands) {
    if (command != name) continue;
    if (toolBarActions().command) toolBarActions().command(command, encoded);
    return true;
  }
  const auto& window = windowActions();
  const auto& services = serviceActions();
  if (command == "conf_stop_share") {
    const Conference* conference = _getCurrentConf();
    if (conference && sharesOwnLumShare(*conference) && window.stopLumShareStream)
      window.stopLumShareStream();
    if (services.stopAllShare) services.stopAllShare();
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
  } else {
    return false;
  }
  return true;
}

bool ConfEngineVoipMain::serviceCommand(const std::string& command,
                                        const channels::EncodableValue& encoded) {
  const auto& actions = serviceActions();
  const Json params = fromEncodable(encoded);
  if (command == "start_ring") {
    if (params.is_null()) return true;
    const auto type = enumFromPosition<ZelkMeetingRingType>(params.at("type").get<int64_t>());
    if (actions.playRing) actions.playRing(type);
    ++ringCount;
  } else if (command == "stop_ring") {
    // Only the last of the windows that started the ring stops it.
    if (params.is_null() || ringCount <= 0) return true;
    const auto type = enumFromPosition<ZelkMeetingRingType>(params.at("type").get<int64_t>());
    if (--ringCount == 0 && actions.stopRing) actions.stopRing(type);
  } else if (command == "select_emoji") {
    const std::string item = paramOr<std::string>(params, "itemName", "");
    if (actions.sendChatMessage) actions.sendChatMessage(item);
  } else if (command == "check_share_audio") {
    Conference* conference = _getCurrentConf();
    if (!conference) return true;
    conference->shareAudioSelected = !conference->shareAudioSelected;
    updateConference(*conference, false, true);
  } else if (command == "share_audio_now") {
    Conference* conference = _getCurrentConf();
    if (!conference) return true;
    const bool on = paramOr<bool>(params, "on", true);
    conference->shareAudio = on;
    updateConference(*conference, false, true);
    if (actions.setAudioShare) actions.setAudioShare(on);
  } else if (command == "set_share_water_mark") {
    const bool on = paramOr<bool>(params, "on", false);
    if (!actions.shareWaterMark) return true;
    actions.shareWaterMark(on);
    const Conference* conference = _getCurrentConf();
    if (conference && conference->currentMember() && conference->currentMember()->isCohost)
      ZelkMeetingCommonReport::reportCoAdminOp(on ? 13 : 14);
  } else {
    return false;
  }
  return true;
}

void ConfEngineVoipMain::stopRingForCalledWnd() {
  if (!runsInOwnEngine()) {
    ConfEngineStateUtil::callMeetingMethod(Json{{"type", 1}}, {ConfFrontEngineType::voipMain},
                                           "stop_ring");
    return;
  }
  if (ringCount < 1) {
    if (serviceActions().stopRing) serviceActions().stopRing(ZelkMeetingRingType::calleeCalling);
  } else {
    --ringCount;
  }
}
