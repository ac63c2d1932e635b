#pragma once
// The engine-sync objects: one per meeting window type, held by every
// meeting engine. Each hears every meeting command delivered to its engine
// and asks the other engines for things through the host's relay.
#include <memory>
#include <string>
#include <vector>

#include "app/meeting/channels/zelk_meeting_channel.h"
#include "app/meeting/state/conf_front_engine_type.h"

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

class ConfEnginePrepare : public ConfEngineBase {
 public:
  std::optional<ConfFrontEngineType> engineType() const override {
    return ConfFrontEngineType::enterPrepare;
  }
  void updateArrowSelectStatus(ConfPrepareButton button);
};

class ConfEngineCalledWindow : public ConfEngineBase {
 public:
  std::optional<ConfFrontEngineType> engineType() const override {
    return ConfFrontEngineType::calledWindow;
  }
};

class ConfEngineRezizOdiviMain : public ConfEngineBase {};
class ConfEngineRezizOdiviTool : public ConfEngineBase {};
class ConfEngineVideoSetting : public ConfEngineBase {};
class ConfEngineChatIm : public ConfEngineBase {};
