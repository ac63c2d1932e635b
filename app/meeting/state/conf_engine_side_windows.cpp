// The sync objects of the windows beside the main meeting window during a
// conference: the desktop share bar, the settings window and the rezizodivi
// tool bar. What they need of the main engine arrives relayed through the
// host; what they ask of it goes the same way.
#include "app/meeting/channels/http/meeting_timer_http_channel.h"
#include "app/meeting/channels/rezizodivi_wrapper/zelk_rezizodivi_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/data/zelk_rezizodivi_data.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/state/conf_engine_params.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/json_params.h"
#include "app/services/json_text.h"
#include "app/shell/app_runtime.h"
#include "platform/engine/future.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

using conf_engine::valueAt;

// The keys here are read back by ConfEngineVideoSetting::toFrontCommand with at(), so renaming or
// dropping one makes the settings window reject the whole camera.
Json cameraJson(const CameraDeviceInfo& camera) {
  return Json{{"devName", camera.devName},
              {"devUniqueId", camera.devUniqueId},
              {"devIndex", camera.devIndex}};
}

// Runs a command handler; a sender's wrong parameters end in the engine's
// error report, not in the listeners after this one.
template <typename Fn>
void guarded(Fn&& fn) {
  // Whatever fn changed before it threw stays changed, so handlers parse everything first and
  // store or notify last.
  try {
    fn();
  } catch (...) {
    engine::reportUncaught(std::current_exception());
  }
}

// One set of callbacks for the whole process, built on first use. Until setFloatPageAccess runs,
// nothing has filled it, which is why forwardTimer tests both callbacks before calling them.
ConfEngineDeskTopBar::FloatPageAccess& floatPageAccess() {
  static ConfEngineDeskTopBar::FloatPageAccess access;
  return access;
}

}  // namespace

// ---- desktop share bar ---------------------------------------------------------------

void ConfEngineDeskTopBar::toBar(const char* method, Json params) {
  ConfEngineStateUtil::callMeetingMethod(std::move(params), {ConfFrontEngineType::deskTopBar},
                                         method);
}

// The engine type is compared as an optional: before init has set it, it equals nothing and the
// answer is false. currentEngineType() would throw at that point instead.
bool ConfEngineDeskTopBar::_isConfMainPageShareMode() {
  // Only the main meeting window's engine takes the "/ConfMainWindow" route.
  const auto& current = ConfEngineStateUtil::_currentEngineInfo()._engineType;
  return current == ConfFrontEngineType::voipMain && mainWindowInScreenShare();
}

// A count that changes outside share mode is dropped, not kept for later.
void ConfEngineDeskTopBar::onUnreadMsgCountChanged(int64_t count) {
  if (!_isConfMainPageShareMode()) return;
  toBar("on_unread_msg_count_changed", Json{{"unreadCount", count}});
}

void ConfEngineDeskTopBar::setFloatPageAccess(FloatPageAccess access) {
  floatPageAccess() = std::move(access);
}

Json ConfEngineDeskTopBar::_callTimerParams(const CustomTimerEntity& timer,
                                            const std::string& opUserName, int64_t remainingMs) {
  return Json{
      {"timerMap", timer.toJson()}, {"opUserName", opUserName}, {"localRemainTimeMs", remainingMs}};
}

// The bar and the page get the same data in different wrapping. For a changed timer the bar hears
// "timer_changed" with the bare params, while the page hears "update" with {"type":
// "onTimerChanged", "data": params}.
void ConfEngineDeskTopBar::forwardTimer(const char* method, const char* pageType, Json params) {
  // Passed as a copy because params is still needed below; moving it here would leave the page
  // with an emptied value.
  toBar(method, params);
  const auto& pages = floatPageAccess();
  // The template timer's page, while open, shows the same timer.
  if (pages.lastShownFloatPage && pages.callGlobalFloatPageMethod &&
      pages.lastShownFloatPage() == "conf_template_timer")
    pages.callGlobalFloatPageMethod("update",
                                    Json{{"type", pageType}, {"data", std::move(params)}});
}

void ConfEngineDeskTopBar::onTimerChanged(const CustomTimerEntity& timer,
                                          const std::string& opUserName) {
  if (!_isConfMainPageShareMode()) return;
  // The time left is measured against the timer server's timestamp rather than this machine's
  // clock. onTimerPeriod needs no such step, since its caller hands in the remaining time.
  const int64_t left =
      timer.calculateReserveTime(MeetingTimerHttpChannel::instance().getTimerServerTimestamp());
  forwardTimer("timer_changed", "onTimerChanged", _callTimerParams(timer, opUserName, left));
}

void ConfEngineDeskTopBar::onTimerPeriod(const CustomTimerEntity& timer, int64_t remainingMs,
                                         const std::string& opUserName) {
  if (!_isConfMainPageShareMode()) return;
  forwardTimer("timer_period", "onTimerPeriod", _callTimerParams(timer, opUserName, remainingMs));
}

// Unlike the unread count and the timers, this goes out without asking whether the main window is
// sharing.
void ConfEngineDeskTopBar::syncSubtitleState(bool show) {
  toBar("subtitle_state_sync", Json{{"show", show}});
}

void ConfEngineDeskTopBar::showEmojiPopup(const Json& params) { toBar("face", params); }

// The bar's end of ConfEngineVoipMain::currentMemberSpeakingChange. If "isSpeaking" is missing or
// not a boolean, at() or get() throws inside guarded, so the old value stays and the listeners are
// not called.
void ConfEngineDeskTopBar::toFrontCommand(const std::string& command,
                                          const channels::EncodableValue& params) {
  if (command != "current_member_speaking_change") return;
  guarded([&] {
    const Json map = fromEncodable(params);
    isSpeaking = map.at("isSpeaking").get<bool>();
    notifyListener();
  });
}

// Reached through ConfEngineStateUtil::toFrontCommand when a share bar announces itself.
// syncConfToSubEngine returns at once in an engine other than the main one, so no check is needed
// here.
void ConfEngineDeskTopBar::supEngineInitComplete() {
  syncConfToSubEngine(
      {ConfFrontStateType::confInfo, ConfFrontStateType::selfMember, ConfFrontStateType::shareData},
      {ConfFrontEngineType::deskTopBar});
}

void ConfEngineVoipMain::currentMemberSpeakingChange(bool speaking) {
  if (!mainWindowInScreenShare()) return;
  ConfEngineStateUtil::callMeetingMethod(Json{{"isSpeaking", speaking}},
                                         {ConfFrontEngineType::deskTopBar},
                                         "current_member_speaking_change");
}

// ---- settings window ---------------------------------------------------------------------

void ConfEngineVideoSetting::listenToRtcEngine() {
  // init can run more than once in an engine; the flag keeps the second run from registering the
  // same object again.
  if (listening_) return;
  listening_ = true;
  // This may only run once the util is built. Called from the util's constructor, instance() would
  // find the holder still empty and start building another one.
  auto& util = ConfEngineStateUtil::instance();
  ZelkTeklSdkWrapper::instance().registerListener(
      std::static_pointer_cast<ZelkTeklSdkListener>(util.videoSetting));
}

// Runs where the RTC engine is heard and passes the event on. The method name doubles as the
// command that toFrontCommand below matches in the settings window.
void ConfEngineVideoSetting::teklSDKAudioMediaStateChanged(int64_t eventType, int64_t value) {
  ConfEngineStateUtil::callMeetingMethod(Json{{"mediaEventType", eventType}, {"value", value}},
                                         {ConfFrontEngineType::videoSetting},
                                         "teklSDKAudioMediaStateChanged");
}

void ConfEngineVideoSetting::teklCurrentCameraDidChanged() { relayCurrentCamera(); }

std::optional<CameraDeviceInfo> ConfEngineVideoSetting::currentCamera() const {
  return ZelkTeklSdkWrapper::instance().currentCamera;
}

// With no current camera nothing is sent, so the receivers keep what they had. The prepare window
// gets the same message as the settings window.
void ConfEngineVideoSetting::relayCurrentCamera() {
  const auto camera = currentCamera();
  if (!camera) return;
  ConfEngineStateUtil::callMeetingMethod(
      cameraJson(*camera), {ConfFrontEngineType::videoSetting, ConfFrontEngineType::enterPrepare},
      "conf_camera_change");
}

// Brings a settings window that has just registered up to date: camera changes relayed before it
// was there did not reach it.
void ConfEngineVideoSetting::supEngineInitComplete() {
  relayCurrentCamera();
  syncConfToSubEngine({ConfFrontStateType::confInfo}, {ConfFrontEngineType::videoSetting});
}

void ConfEngineVideoSetting::toFrontCommand(const std::string& command,
                                            const channels::EncodableValue& params) {
  if (command == "teklSDKAudioMediaStateChanged") {
    guarded([&] {
      const Json map = fromEncodable(params);
      // A missing or null field gives none and the event is dropped quietly, while a field of the
      // wrong kind throws into guarded. For example {"mediaEventType": 3, "value": null} is
      // ignored, but "value": "x" is reported as an error.
      const auto type = valueAt<int64_t>(map, "mediaEventType");
      const auto value = valueAt<int64_t>(map, "value");
      if (type && value && audioStateCallback) audioStateCallback(*type, *value);
    });
  } else if (command == "conf_camera_change") {
    // Null parameters count as no message at all. Without this return they would fail the map
    // check below and be reported as an error.
    if (params.isNull()) return;
    guarded([&] {
      const Json map = fromEncodable(params);
      if (!map.is_object()) throw std::invalid_argument("conf_camera_change without a map");
      // The camera's JSON form, whole, as the main engine writes it.
      CameraDeviceInfo camera;
      // Filled as a local first: if a later field is missing or malformed, the throw leaves the
      // wrapper's current camera untouched and the listeners uncalled.
      camera.devName = map.at("devName").get<std::string>();
      camera.devUniqueId = map.at("devUniqueId").get<std::string>();
      camera.devIndex = integerOf(map.at("devIndex"), "devIndex");
      ZelkTeklSdkWrapper::instance().currentCamera = camera;
      notifyListener();
    });
  }
}

void ConfEngineVideoSetting::openSettingWithTab(EConfSettingTab tab, std::optional<Json> confData) {
  // Without conference data the panel still gets "confData" as an empty object, so the key is
  // present either way.
  const Json params{{"setting_type", static_cast<int>(tab)},
                    {"confData", confData ? *confData : Json::object()}};
  engine::detach(sendHostEvent("openSettingPanel", toJsonText(params)));
  // The settings window belongs to the client, which comes to the front.
  engine::detach(sendHostEvent("active_current_app"));
}

// ---- rezizodivi tool bar ----------------------------------------------------------------------

std::shared_ptr<ZelkRezizOdiviData> ConfEngineRezizOdiviTool::_rezizodiviData() const {
  // Refuses in an engine other than the main one, where _getCurrentConf would return the synced
  // copy instead of the main conference. The result is also null when the main engine has no
  // conference, so callers must test it. An engine without an identity throws here.
  if (ConfEngineStateUtil::currentEngineType() != ConfFrontEngineType::voipMain) {
    MeetingLog::error("ConfEngineRezizOdiviTool", MeetingContext::normal,
                      "非主引擎操作 获取白板数据");
    return nullptr;
  }
  const Conference* conference = _getCurrentConf();
  return conference ? conference->shareData.rezizOdiviData : nullptr;
}

// Combines what is shared with who shares it. With type rezizOdivi and sponsorId "1001", user 1001
// gets rezizodiviShare and user 1002 gets rezizodiviViewer; a type that is neither rezizOdivi nor
// none gives screenShare or screenViewer by the same test.
RezizOdiviViewType ConfEngineRezizOdiviTool::_viewType() const {
  const auto data = _rezizodiviData();
  if (!data || data->type == ZelkRezizOdiviType::none) return RezizOdiviViewType::none;
  // sponsorId is text, so the numeric user id is turned into text before the two are compared.
  const bool mine = data->sponsorId == std::to_string(MeetingUserDirectory::current().currentUid());
  if (data->type == ZelkRezizOdiviType::rezizOdivi)
    return mine ? RezizOdiviViewType::rezizodiviShare : RezizOdiviViewType::rezizodiviViewer;
  return mine ? RezizOdiviViewType::screenShare : RezizOdiviViewType::screenViewer;
}

// "viewType" is added even when there is no board data, so the tool bar then receives an object
// holding only the none view type.
Json ConfEngineRezizOdiviTool::_rezizodiviInfo() const {
  const auto data = _rezizodiviData();
  Json info = data ? data->toJson() : Json::object();
  info["viewType"] = static_cast<int>(_viewType());
  return info;
}

QCoro::Task<void> ConfEngineRezizOdiviTool::openWindow() {
  // callMeetingMethod returns once the relay is on the channel, so the update
  // goes after the open request has been handed over.
  ConfEngineStateUtil::callMeetingMethod(Json{{"viewType", static_cast<int>(_viewType())}},
                                         {ConfFrontEngineType::voipMain},
                                         "white_board_tool_open_window");
  updateRezizodiviState();
  co_return;
}

// Works from both sides. The tool bar's engine cannot read the board data, so it asks the main
// engine with "white_board_tool_should_update"; toFrontCommand there calls this method again,
// which now takes the first branch and pushes the state back.
void ConfEngineRezizOdiviTool::updateRezizodiviState() {
  if (ConfEngineStateUtil::currentEngineType() == ConfFrontEngineType::voipMain) {
    ConfEngineStateUtil::callMeetingMethod(_rezizodiviInfo(), {ConfFrontEngineType::rezizOdiviTool},
                                           "white_board_update_state");
  } else {
    ConfEngineStateUtil::callMeetingMethod(Json::object(), {ConfFrontEngineType::voipMain},
                                           "white_board_tool_should_update");
  }
}

void ConfEngineRezizOdiviTool::selectItemAction(RezizOdiviItemType item) {
  if (item == RezizOdiviItemType::mouse) {
    // The pointer is the mouse again: the board stops taking input first.
    engine::detach([]() -> QCoro::Task<> {
      auto update =
          ZelkRezizOdiviWrapper::instance().updateBoardMode(ZelkRezizOdiviMode::deactivating);
      co_await std::move(update);
    }());
  }
  const Json params{{"selectItemType", static_cast<int>(item)}};
  ConfEngineStateUtil::callMeetingMethod(params, {ConfFrontEngineType::voipMain},
                                         "white_board_tool_select_item");
  ConfEngineStateUtil::callMeetingMethod(params, {ConfFrontEngineType::voipMain},
                                         "white_board_tool_select_item_to_main");
}

// Picks the mouse before hiding, so the board is not left in a drawing mode with no tool bar to
// leave it. closeWindow sends its command alone.
void ConfEngineRezizOdiviTool::hideWindow() {
  selectItemAction(RezizOdiviItemType::mouse);
  ConfEngineStateUtil::callMeetingMethod(Json::object(), {ConfFrontEngineType::voipMain},
                                         "white_board_tool_hide_window");
}

void ConfEngineRezizOdiviTool::closeWindow() {
  ConfEngineStateUtil::callMeetingMethod(Json::object(), {ConfFrontEngineType::voipMain},
                                         "white_board_tool_close_window");
}

// The result has three forms: none for a viewer, whose save is requested without waiting for an
// answer; true or false for the sharer, as the main engine reports it.
QCoro::Task<std::optional<bool>> ConfEngineRezizOdiviTool::saveAnnotate(std::string filePath,
                                                                        bool sharing) {
  const Json params{{"filePath", filePath}};
  if (!sharing) {
    ConfEngineStateUtil::callMeetingMethod(params, {ConfFrontEngineType::voipMain},
                                           "white_board_tool_save_annotate_viewer");
    co_return std::nullopt;
  }
  engine::Completer<bool> answer;
  // Registered before the request is posted, so an answer cannot arrive unexpected. Saves of the
  // same path share one list: two waiting for "a.png" are both completed by the first answer. The
  // completer is captured by value because the answer may come after the timeout has ended this
  // coroutine.
  pendingSaves_[filePath].push_back([answer](bool saved) { answer.complete(saved); });
  // The sharer's board finishes the current drawing step first.
  engine::Scheduler::current().post([params] {
    ConfEngineStateUtil::callMeetingMethod(params, {ConfFrontEngineType::voipMain},
                                           "white_board_tool_save_annotate_share");
  });
  bool saved = false;
  try {
    // A timeout is logged and leaves saved at false, so the caller sees a failed save. Other
    // exceptions pass on to the caller.
    saved = co_await engine::withTimeout(answer.future(), kSaveAnswerMs);
  } catch (const engine::TimeoutError&) {
    MeetingLog::waring("ConfEngineRezizOdiviTool", MeetingContext::ui,
                       "saveAnnotate: no answer for " + filePath);
  }
  co_return saved;
}

// Answers the sharer's branch of saveAnnotate. filePath must be exactly the text of the request,
// because the tool bar finds the waiting save by that key.
void ConfEngineRezizOdiviTool::answerSave(const std::string& filePath, bool saved) {
  ConfEngineStateUtil::callMeetingMethod(Json{{"filePath", filePath}, {"succeed", saved}},
                                         {ConfFrontEngineType::rezizOdiviTool},
                                         "white_board_tool_save_annotate_result");
}

void ConfEngineRezizOdiviTool::toFrontCommand(const std::string& command,
                                              const channels::EncodableValue& params) {
  if (command == "white_board_tool_save_annotate_result") {
    const Json answer = fromEncodable(params);
    if (!answer.is_object()) return;
    auto path = answer.find("filePath");
    auto saved = answer.find("succeed");
    if (path == answer.end() || !path->is_string()) return;
    // An answer for a path that nobody waits for, such as a second answer to the same save, is
    // ignored.
    auto waiting = pendingSaves_.find(path->get<std::string>());
    if (waiting == pendingSaves_.end()) return;
    // The list is taken out and its entry erased before the callbacks run, so a callback that
    // starts another save of this path gets a new entry and does not alter the list being walked.
    auto callbacks = std::move(waiting->second);
    pendingSaves_.erase(waiting);
    // A malformed answer is a failed save, never a silent success.
    const bool ok = saved != answer.end() && saved->is_boolean() && saved->get<bool>();
    for (auto& done : callbacks) done(ok);
    return;
  }
  if (command != "white_board_tool_should_update") return;
  // Read from the raw identity because currentEngineType() throws while none is set; an engine
  // without one simply does nothing here.
  const auto& current = ConfEngineStateUtil::_currentEngineInfo()._engineType;
  if (current == ConfFrontEngineType::voipMain) updateRezizodiviState();
}
