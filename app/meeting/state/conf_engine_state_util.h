#pragma once
// The engine's meeting identity and its engine-sync objects: a meeting
// window registers its engine type with the host when its route is built,
// and commands travel between engines as the host command
// "engine_state_sync" to the engines of the listed types.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/meeting/state/conf_engine_base.h"
#include "app/meeting/state/conf_engine_info.h"

// The engine's meeting identity was read before any route set it.
class EngineIdentityUnset : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class ConfEngineStateUtil : public ZelkMeetingChannelListener {
 public:
  static ConfEngineStateUtil& instance();
  // Gives the engine its identity (type, "_", a fresh version-4 UUID),
  // registers the type with the host and, once the host has answered, joins
  // the meeting channel and tells the main engine.
  static ConfEngineStateUtil& init(ConfFrontEngineType engineType);

  static ConfFrontEngineType currentEngineType();
  static std::string currentEngineId();
  // Unset fields before the identity is set.
  static const ConfEngineInfo& _currentEngineInfo();

  // Relays `method` with `params` to the engines of the given types; returns
  // once the host command is handed to the channel, without waiting for the
  // host's answer (an error answer reaches the engine's uncaught-error report).
  static void callMeetingMethod(std::optional<nlohmann::ordered_json> params,
                                const std::vector<ConfFrontEngineType>& engineTypes,
                                const std::string& method);

  // The main engine's push of the asked state types to the engines of the
  // given types (the voipMain object's syncConfToSubEngine).
  static void syncConfToSubEngine(const std::vector<ConfFrontStateType>& stateTypes,
                                  const std::vector<ConfFrontEngineType>& engineTypes);

  void toFrontCommand(const std::string& command, const channels::EncodableValue& params) override;

  // In the order of construction.
  std::shared_ptr<ConfEngineVoipMain> voipMain;
  std::shared_ptr<ConfEngineDeskTopBar> deskTopBar;
  std::shared_ptr<ConfEnginePrepare> enterPrepare;
  std::shared_ptr<ConfEngineRezizOdiviMain> rezizOdiviMain;
  std::shared_ptr<ConfEngineRezizOdiviTool> rezizOdiviTool;
  std::shared_ptr<ConfEngineVideoSetting> videoSetting;
  std::shared_ptr<ConfEngineChatIm> chatIM;
  std::shared_ptr<ConfEngineCalledWindow> calledWindow;
  // Filled when the identity is registered; no entry for memberList.
  std::map<ConfFrontEngineType, std::shared_ptr<ConfEngineBase>> engineMap;

  // Forgets the identity and the registration (tests start each case afresh).
  static void resetForTest();

 private:
  ConfEngineStateUtil();
  void _initComplate();
  void _notifyMainEngine();
  ConfEngineBase* objectOf(ConfFrontEngineType type) const;

  ConfEngineInfo info_;
  bool listening_ = false;
};
