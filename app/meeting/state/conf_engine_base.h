#pragma once
// The engine-sync objects: one per meeting window type, held by every
// meeting engine. Each hears every meeting command delivered to its engine
// and asks the other engines for things through the host's relay.
#include <qcoro/qcorotask.h>

#include <QRectF>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_listener.h"
#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/state/conf_front_engine_type.h"

class Conference;
class ServerConference;
struct CustomTimerEntity;

// What a state push carries; a position on the wire.
enum class ConfFrontStateType { confInfo, selfMember, members, shareData, fullUpdate };

class ConfEngineEventListener {
 public:
  virtual ~ConfEngineEventListener() = default;
  virtual void confEngineStateSyncEvent() = 0;
};

class ConfEngineBase : public ZelkMeetingChannelListener {
 public:
  // The type the object stands for; empty for the objects that name none.
  virtual std::optional<ConfFrontEngineType> engineType() const { return std::nullopt; }
  void toFrontCommand(const std::string&, const channels::EncodableValue&) override {}
  // Run in the main engine when the engine of this object's type reports ready.
  virtual void supEngineInitComplete() {}
  // Run in the engine of this object's own type once it has registered.
  virtual void onEngineRegistered() {}

  // True when the object runs in the engine it stands for. Raises
  // EngineIdentityUnset before the engine has its identity.
  bool isFromSelfEngine() const;
  // The same, but false while the engine has no identity: a request of a
  // meeting window made elsewhere is simply not this engine's to relay.
  bool runsInOwnEngine() const;

  void registerListener(const std::shared_ptr<ConfEngineEventListener>& listener);
  void unregisterListener(const std::shared_ptr<ConfEngineEventListener>& listener);
  void notifyListener();

  // In the main engine pushes the asked parts of the conference to the
  // engines of the given types as "update_conference_info"; elsewhere does
  // nothing. Without a conference the keys carry null.
  void syncConfToSubEngine(const std::vector<ConfFrontStateType>& stateTypes,
                           const std::vector<ConfFrontEngineType>& engineTypes);
  // Applies a push of the main engine to this engine's copy; nothing in the
  // main engine.
  void updateConfFromVoipMain(const nlohmann::ordered_json& params);
  // The conference service's current conference in the main engine (null
  // while no source is installed), the pushed copy elsewhere.
  static Conference* _getCurrentConf();
  // The copy of a non-main engine; an empty conference until the first push.
  static Conference& _currentConf();

  // The main engine installs where its current conference lives: the
  // conference service sits above this library.
  static void setMainConferenceSource(std::function<Conference*()> source);
  // Whether the main window shows the screen-share style; false until the
  // main window installs its answer.
  static void setScreenShareStyleSource(std::function<bool()> source);
  static bool mainWindowInScreenShare();
  static void resetForTest();

 protected:
  // Relays a button-selection command to the engine of this object's type.
  void relaySelection(int button, bool isSelect, const char* method);

 private:
  std::vector<std::weak_ptr<ConfEngineEventListener>> listeners_;
};

class ConfEngineVoipMain : public ConfEngineBase {
 public:
  static constexpr char kTag[] = "voip_main_engine";
  std::optional<ConfFrontEngineType> engineType() const override {
    return ConfFrontEngineType::voipMain;
  }
  // Asks the main window, the desktop bar and the prepare window to clear
  // their selected buttons.
  void resetButtonSelectedStatus();
  void updateButtonSelectStatus(ConfButton button, bool isSelect);
  void updateArrowSelectStatus(ConfButton button);
  // In the main meeting window switches the RTC engine's camera to the
  // device of that unique id; elsewhere asks the main meeting engine to.
  void setCameraDeviceId(const std::string& deviceId);
  // Sends the conference to the engines that hold a copy: the host fans
  // "update_conference_info" out; conferences still ringing here are kept
  // back.
  void updateConference(Conference& conference, bool isAll = false, bool syncDeskBar = false);
  // {"conf_info", "engineJsonInfo"} and, with isAll, "members".
  nlohmann::ordered_json _callParams(const Conference& conference, bool isAll) const;
  // Requests of another window, relayed to the main engine; the main
  // engine itself acts on them through its services.
  void switchRemoteConferenceToLocal(const Conference& conference);
  void switchToJoinConference(const Conference& conference);
  void switchToStartNewConference(const Conference& conference);
  void stopShare();
  void selectEmoji(const std::string& name);
  // The desktop bar shows who speaks while the main window shares a screen.
  void currentMemberSpeakingChange(bool isSpeaking);

  // ---- what any window asks of the main engine ---------------------------
  // In the main engine these act at once; elsewhere they are relayed.
  void rejectConference(const Conference& conference, int64_t reason);
  nlohmann::ordered_json _callParamsForReject(const Conference& conference, int64_t reason) const;
  void microphoneAction();
  void cameraAction();
  void recordAction();
  // Elsewhere the screen-share bar's member button: relayed, and the client
  // comes to the front.
  void memberAction();
  // The main window opens its chat; elsewhere relayed, the client to the front.
  void openChat();
  // Pushes the whole conference, then asks the host for the meeting chat.
  void _openChat();
  // The main engine sends the host command itself.
  void showSetupTimerPage(const nlohmann::ordered_json& params);
  // The conference timer for the screen-share bar, and its count-down
  // sound: the main engine acts at once, other windows relay.
  void initConfTimer();
  void playTimerCountDownAudio();
  // The title bar of the main window plays the count-down sound.
  void _playTimerCountDownAudio();
  // Always relayed, from the main engine too (the host hands it back).
  void changeMirror(bool on);
  void changeArSkin(bool on);
  void changeVirtualBG(const std::string& path);
  void setNoiseReductionEnable(bool enable);
  void menuActionShareAudioNow(bool on);
  void menuActionCheckShareAuido();
  void menuActionCopyConfInfo();
  void menuActionShareToChat();
  void menuActionInviteMember();
  void menuActionLockConf();
  void menuActionMuteAll();
  void menuActionUnmuteAll();
  void setShareWatermark(bool on);
  void menuActionHangup();
  void menuActionNetworkCheck(const nlohmann::ordered_json& params);
  void startAnnotation();
  void menuActionAllowRecognize(bool allow);
  void menuActionAlllowDisplay();
  void menuActionalllowModify();
  void menuActionAlllowAdd();
  void reShare();
  void resetScreenShareScale();
  void zoomInScreenShare();
  void zoomOutScreenShare();
  void unForceMaster();
  void refreshLumSharePage();
  void backLumSharePage();
  void unForceLumShareMaster();
  void setFloatballWindow(bool enable);
  void askAigc();
  void startAigc();
  void stopAigc();
  void expandAigc();
  void closeAigc();
  void menuActionOpenSubtitle(const nlohmann::ordered_json& params);
  void menuActionCloseSubtitle(const nlohmann::ordered_json& params);
  void menuActionOpenCloseBarrage();
  void timerStatusPageAction(const nlohmann::ordered_json& params);
  void menuActionOpenTimer();
  // Relayed, then the client comes to the front.
  void openChatIMPannel(double left, double top, double width, double height);
  void openFeedbackPage();
  void openNoteWindow();
  void openNoteWindowAndLocate(const nlohmann::ordered_json& params);
  void openMeetingTemplateWindow();
  void openMeetingTemplateWindowAndLocate(const nlohmann::ordered_json& params);
  // What the main engine's conference service does with a conference a
  // window sends; the service registers them at start-up, other engines
  // have none.
  struct ConferenceActions {
    std::function<void(std::shared_ptr<Conference>)> tryJoin;
    std::function<void(std::shared_ptr<Conference>)> accept;
    std::function<void(std::shared_ptr<Conference>, int64_t reason)> reject;
    std::function<void(std::shared_ptr<Conference>)> start;
    // The booking service's joins; none while no booking service runs.
    std::function<void(std::shared_ptr<Conference>)> joinWithQueryUsrConf;
    std::function<void(std::shared_ptr<Conference>)> joinByPin;
  };
  static void setConferenceActions(ConferenceActions actions);
  // What the dispatcher asks of the main engine's other services; each is
  // empty while its service is not registered.
  struct ServiceActions {
    std::function<void(ZelkMeetingRingType)> playRing;
    std::function<void(ZelkMeetingRingType)> stopRing;
    std::function<void(std::string)> sendChatMessage;
    std::function<void(bool)> setAudioShare;
    std::function<void(bool)> shareWaterMark;
    // The content service's stops: every share of the user, the user's board.
    std::function<void()> stopAllShare;
    std::function<void()> stopRezizodivi;
  };
  static void setServiceActions(ServiceActions actions);
  // What the main window's state holders do with other windows' commands.
  // They sit above this library and install their half when they are made;
  // while a half is missing (no main window yet) its commands do nothing.
  struct ToolBarActions {
    // Runs one of the tool bar's commands, by name: the microphone and
    // camera clicks, the hang-up, the AI start and the button selections.
    std::function<void(const std::string&, const channels::EncodableValue&)> command;
    // A click of the main window's own button.
    std::function<void(ConfButton)> buttonClick;
  };
  struct WindowActions {
    // Small-window style floatball (true) or minimize (false).
    std::function<void(bool)> floatballWindow;
    // The member button of a small window: full-screen button, then style.
    std::function<void()> memberClick;
    // The main content's knowledge-share stream of the user.
    std::function<void()> stopLumShareStream;
    // Whether the user's last share selection was an application window.
    std::function<bool()> lastShareWasApplication;
    // The sharer's board page saved to a file ("filePath").
    std::function<void(std::string)> saveAnnotateShare;
    // The member panel: the picker of people to invite, and the share
    // member no longer pinned.
    std::function<void()> inviteMember;
    std::function<void()> unForceMaster;
    // The member panel's management: everybody muted or unmuted, the
    // meeting locked or unlocked.
    std::function<void()> muteAll;
    std::function<void()> unMuteAll;
    std::function<void()> lockConf;
    // The board state: one annotation permission toggled, named by its
    // command ("allow_add", "allow_modify", "allow_display"); shape
    // recognition on or off.
    std::function<void(const std::string&)> annotationPermission;
    std::function<void(bool)> recognizeState;
    // The barrage switched on or off.
    std::function<void(bool)> barrage;
    // The knowledge share's page reloaded (false) or taken one step back
    // (true), asked from the more menu.
    std::function<void(bool back)> lumSharePage;
    // The title bar: the timer pop-up and the count-down sound.
    std::function<void()> showTimerPage;
    std::function<void()> playTimerCountDownAudio;
    // The meeting detail as JSON and the invitation text made of it; none
    // when there is no detail (the holder has told the user why).
    std::function<QCoro::Task<std::optional<nlohmann::ordered_json>>()> meetingDetail;
    std::function<QCoro::Task<std::string>(nlohmann::ordered_json)> meetingCardText;
    // Puts a text on the system clipboard.
    std::function<void(const std::string&)> copyText;
  };
  // What the main content does for the share bars' and timer pages'
  // commands. Its holder installs each entry when it is made and clears it
  // when it is disposed; an entry left empty leaves its command undone.
  struct MainContentHooks {
    std::function<void()> sharerEnableAnnotation;
    std::function<void()> unpinLumShareAction;
    std::function<void()> resetScreenShareScale;
    std::function<void()> zoomInScreenShare;
    std::function<void()> zoomOutScreenShare;
    // "show_timer_status_page", "show_setup_timer_page" or
    // "timer_status_page_action", with the command's map.
    std::function<void(const std::string&, const nlohmann::ordered_json&)> timerPage;
    // The title bar's feedback page.
    std::function<void()> openFeedbackPage;
    // The network-check window, opened in its simple (true) or full mode.
    std::function<void(bool simpleMode)> networkCheck;
    std::function<void()> closeNetworkCheck;
    // The meeting chat window, anchored on a screen's frame (empty when the
    // command names none); `independent` asks for the separate window.
    std::function<void(QRectF screenRect, bool independent)> openChatPanel;
    // "open_subtitle" (`open` true) and "close_subtitle": the captions
    // switch and the subtitle window, with the command's source and sender.
    std::function<void(bool open, int64_t source, int64_t from)> subtitle;
    // Closes the subtitle window, as a share ends.
    std::function<void()> closeSubtitleWindow;
  };
  static MainContentHooks& mainContentHooks();
  static void setToolBarActions(ToolBarActions actions);
  // Clicks the main window's own button; nothing while no tool bar is in.
  static void clickMainToolBar(ConfButton button);
  static void setWindowActions(WindowActions actions);
  // The camera mirror, noise reduction and AR settings a settings window
  // changes; false for any other command.
  bool deviceSettingsCommand(const std::string& command, const channels::EncodableValue& params);
  // The commands that the main window or the content service carry out;
  // false for any other command.
  bool mainWindowCommand(const std::string& command, const channels::EncodableValue& params);
  // The share bars' zoom, annotation and unpin, the timer pages and the
  // feedback page, which the main content and title bar carry out; false
  // for any other command.
  bool contentCommand(const std::string& command, const channels::EncodableValue& params);
  // The meeting's invitation text to the clipboard, then the toast; the
  // meeting detail to the host for a chat.
  QCoro::Task<void> copyConfInfo();
  QCoro::Task<void> shareConfToChat();
  // The conference's custom timer and the name of who set it, to the
  // screen-share bar (which takes it only while the main window shares).
  void _initConfTimerStatus();
  // The incoming-call window stops its ring: the main engine stops the
  // callee ring once no other window still counts on it.
  void stopRingForCalledWnd();
  // "start_ring" commands not yet balanced by "stop_ring".
  int64_t ringCount = 0;
  // The commands that need those services; false for any other command.
  bool serviceCommand(const std::string& command, const channels::EncodableValue& params);
  // The conference a window's request describes: the user as current
  // member, "conf_info", "members" (as prepare members when asked) and the
  // asking engine's "engineJsonInfo" (or "engineInfo").
  static std::unique_ptr<Conference> buildConference(const nlohmann::ordered_json& params,
                                                     bool prepareMembers = false);
  // Pushes the asked state types ("stateTypeList", positions) to the engine
  // at position "engineType" (the main engine when absent).
  void requestConferenceInfo(const nlohmann::ordered_json& params);
  // The main meeting engine acts on what other meeting windows ask of it.
  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
};

class ConfEngineDeskTopBar : public ConfEngineBase {
 public:
  std::optional<ConfFrontEngineType> engineType() const override {
    return ConfFrontEngineType::deskTopBar;
  }
  void updateButtonSelectStatus(ConfDeskTopBarButton button, bool isSelect);
  void updateArrowSelectStatus(ConfDeskTopBarButton button);
  // Takes the main engine's "current_member_speaking_change".
  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
  // In the main engine: the bar gets the conference, the own member and the share.
  void supEngineInitComplete() override;

  // Whether the user speaks, as the main engine last said.
  bool isSpeaking = false;

  // The main window tells the bar while it shares a screen; otherwise the
  // bar is not shown and nothing is sent.
  void onUnreadMsgCountChanged(int64_t count);
  // The meeting timer, only while the main window shares a screen: to the
  // bar, and as "update" to the template timer's float page when that is
  // the page shown. onTimerChanged sends the time left on the service's
  // clock, onTimerPeriod the time it is given.
  void onTimerChanged(const CustomTimerEntity& timer, const std::string& opUserName);
  void onTimerPeriod(const CustomTimerEntity& timer, int64_t remainingMs,
                     const std::string& opUserName);
  // {"timerMap", "opUserName", "localRemainTimeMs"}.
  static nlohmann::ordered_json _callTimerParams(const CustomTimerEntity& timer,
                                                 const std::string& opUserName,
                                                 int64_t remainingMs);
  // This is the main meeting window's engine and the window shares a screen.
  static bool _isConfMainPageShareMode();
  // The engine's float pages, which the shell keeps: the page shown last and
  // a call of one of its methods. Until installed no page counts as shown.
  struct FloatPageAccess {
    std::function<std::string()> lastShownFloatPage;
    std::function<void(const std::string& method, const nlohmann::ordered_json& param)>
        callGlobalFloatPageMethod;
  };
  static void setFloatPageAccess(FloatPageAccess access);
  // Sent whatever the window's style.
  void syncSubtitleState(bool show);
  void showEmojiPopup(const nlohmann::ordered_json& params);

 private:
  static void toBar(const char* method, nlohmann::ordered_json params);
  static void forwardTimer(const char* method, const char* pageType, nlohmann::ordered_json params);
};

// The notices of the windows that ask the main engine to start, join or
// accept a conference. In the window's own engine they go to the host;
// elsewhere they are relayed to that window's engine.
class ConfEngineWindowSync : public ConfEngineBase {
 public:
  void notifyConfRequestStatus(const Conference& conference, bool isRequesting);
  void notifyAcceptWithConfirm(const Conference& conference, const ServerConference& server);
  void confirmSwitchRemoteConferenceToLocal(const Conference& conference);
  void notifyConferenceEnded(const Conference& conference);
  // Forwards the window's close command to the host, which closes it.
  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;

  // {"conf_info", "engineJsonInfo"}, the id "" when the conference has none.
  static nlohmann::ordered_json pageParams(const Conference& conference);

 protected:
  explicit ConfEngineWindowSync(const char* closeCommand) : closeCommand_(closeCommand) {}
  void send(const std::string& command, const nlohmann::ordered_json& params);
  void closePage(const Conference& conference);

 private:
  const char* closeCommand_;
};

class ConfEnginePrepare : public ConfEngineWindowSync {
 public:
  ConfEnginePrepare() : ConfEngineWindowSync("prepare_engine_close_page") {}
  std::optional<ConfFrontEngineType> engineType() const override {
    return ConfFrontEngineType::enterPrepare;
  }
  void closePreparePage(const Conference& conference) { closePage(conference); }
  void confirmSwitchToConference(const Conference& conference);
  void updateArrowSelectStatus(ConfPrepareButton button);
};

class ConfEngineCalledWindow : public ConfEngineWindowSync {
 public:
  ConfEngineCalledWindow() : ConfEngineWindowSync("called_engine_close_page") {}
  std::optional<ConfFrontEngineType> engineType() const override {
    return ConfFrontEngineType::calledWindow;
  }
  void closeCalledPage(const Conference& conference) { closePage(conference); }
};

class ConfEngineRezizOdiviMain : public ConfEngineBase {};
class ConfEngineChatIm : public ConfEngineBase {};

// The settings window's tabs, sent by position.
enum class EConfSettingTab { audio, video, watermark, beauty };

// The settings window hears the main engine's RTC engine: microphone levels
// and the camera in use.
class ConfEngineVideoSetting : public ConfEngineBase, public ZelkTeklSdkListener {
 public:
  // Only the main meeting engine listens to its RTC engine; done once at its
  // start-up.
  void listenToRtcEngine();
  void teklSDKAudioMediaStateChanged(int64_t eventType, int64_t value) override;
  void teklCurrentCameraDidChanged() override;
  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;
  // In the main engine: the settings window gets the camera and the conference.
  void supEngineInitComplete() override;
  // Opens the settings window at `tab` from whatever engine asks.
  static void openSettingWithTab(EConfSettingTab tab,
                                 std::optional<nlohmann::ordered_json> confData = std::nullopt);

  // Installed by the settings window's state: (media event type, value).
  std::function<void(int64_t, int64_t)> audioStateCallback;
  // The camera the RTC engine wrapper holds as current, none when unknown.
  std::optional<CameraDeviceInfo> currentCamera() const;

 private:
  void relayCurrentCamera();
  bool listening_ = false;
};

// How the user sees the shared rezizodivi, sent by position.
enum class RezizOdiviViewType {
  none,
  rezizodiviShare,
  screenShare,
  rezizodiviViewer,
  screenViewer
};
// The tools of the rezizodivi tool bar, sent by position.
enum class RezizOdiviItemType {
  mouse,
  laser,
  select,
  pen,
  highlight,
  eraser,
  graph,
  undo,
  redo,
  text,
  clear,
  permission,
  save
};

class ZelkRezizOdiviData;

// The rezizodivi tool bar's requests to the main engine and the state the
// main engine sends it.
class ConfEngineRezizOdiviTool : public ConfEngineBase {
 public:
  // Relays the open request to the main engine and, once it is handed to
  // the channel, the state update below; done when both are sent.
  QCoro::Task<void> openWindow();
  // The main engine sends the state to the tool bar; the tool bar asks the
  // main engine for it.
  void updateRezizodiviState();
  void selectItemAction(RezizOdiviItemType item);
  void hideWindow();
  void closeWindow();
  void supEngineInitComplete() override { updateRezizodiviState(); }
  // Asks the main engine to save the board's page to `filePath`: a viewer's
  // at once, and the main window shows how it went (none here); the
  // sharer's on the next turn of the event loop, and yields whether it
  // saved, so that the tool bar shows no success of a failed save; no
  // answer within kSaveAnswerMs counts as not.
  QCoro::Task<std::optional<bool>> saveAnnotate(std::string filePath, bool sharing);
  static constexpr int64_t kSaveAnswerMs = 15000;
  // In the main engine: tells the tool bar how the sharer's save of
  // `filePath` went.
  static void answerSave(const std::string& filePath, bool saved);
  // The main engine answers the tool bar's "white_board_tool_should_update"
  // and its saves ("white_board_tool_save_annotate_result").
  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;

  // The conference's rezizodivi in the main engine; none elsewhere (logged).
  std::shared_ptr<ZelkRezizOdiviData> _rezizodiviData() const;
  // The data's map with "viewType" added.
  nlohmann::ordered_json _rezizodiviInfo() const;
  RezizOdiviViewType _viewType() const;

 private:
  // The saves waiting for the main engine's answer, by file path.
  std::map<std::string, std::vector<std::function<void(bool)>>> pendingSaves_;
};
