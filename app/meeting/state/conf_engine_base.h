#pragma once
// The engine-sync objects: one per meeting window type, held by every
// meeting engine. Each hears every meeting command delivered to its engine
// and asks the other engines for things through the host's relay.
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/state/conf_front_engine_type.h"

class Conference;
class ServerConference;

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
  // What the main engine's conference service does with a conference a
  // window sends; the service registers them at start-up, other engines
  // have none.
  struct ConferenceActions {
    std::function<void(std::shared_ptr<Conference>)> tryJoin;
    std::function<void(std::shared_ptr<Conference>)> accept;
    std::function<void(std::shared_ptr<Conference>, int64_t reason)> reject;
    std::function<void(std::shared_ptr<Conference>)> start;
  };
  static void setConferenceActions(ConferenceActions actions);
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
class ConfEngineRezizOdiviTool : public ConfEngineBase {};
class ConfEngineVideoSetting : public ConfEngineBase {};
class ConfEngineChatIm : public ConfEngineBase {};
