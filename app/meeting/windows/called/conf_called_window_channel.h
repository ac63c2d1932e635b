#pragma once
// The incoming-call window's host events, fired as records on the engine's
// event bus, and the page state that lives from the window's opening to its
// close: the view model, the ring stop and the position for the decline.
#include <qcoro/qcorotask.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "app/meeting/service/common_audio_service.h"
#include "app/services/event_bus.h"
#include "app/shell/desktop_event_broadcast.h"

class CalledViewModel;

struct ConfCalledWindowEvent {
  nlohmann::ordered_json map;
};
struct WindowClosedEvent {};
struct ConfCalledRejectEvent {};

class ConfCalledWindowChannel {
 public:
  explicit ConfCalledWindowChannel(EventBus& eventBus) : eventBus_(eventBus) {}
  ~ConfCalledWindowChannel();
  ConfCalledWindowChannel(const ConfCalledWindowChannel&) = delete;
  ConfCalledWindowChannel& operator=(const ConfCalledWindowChannel&) = delete;

  void registerNativeEvent();
  channels::EncodableValue onReceiveNativeMsg(const std::string& event,
                                              const std::optional<std::string>& params);

 private:
  EventBus& eventBus_;
  NativeEventHandler handler_;
};

class CalledMainWindowState {
 public:
  static constexpr char kTag[] = "CalledMainWindow";
  // Makes the view model, registers it and the channel's host events.
  explicit CalledMainWindowState(EventBus& eventBus);
  ~CalledMainWindowState();
  CalledMainWindowState(const CalledMainWindowState&) = delete;
  CalledMainWindowState& operator=(const CalledMainWindowState&) = delete;

  const std::shared_ptr<CalledViewModel>& viewModel() const { return viewModel_; }
  // Records where the window stands (unless the host gave a place), so the
  // reject-reply window can open there.
  QCoro::Task<void> _initPosition();
  // The decline button: the position first, then the decline.
  QCoro::Task<void> rejectByButton();
  // The host asks to close: declines instead and answers false; the main
  // engine closes the window after the decline.
  bool _onCanClose();
  // "page_ready" once the first frame is shown.
  void pageShown();
  void dispose();

 private:
  QCoro::Task<void> rejectAfterPosition(std::string log);
  void onEvent(const ConfCalledWindowEvent& event);

  std::shared_ptr<CalledViewModel> viewModel_;
  ConfCalledWindowChannel channel_;
  CommonAudioService audioService_;
  EventBus::Subscription changeSubscription_;
  EventBus::Subscription closedSubscription_;
  EventBus::Subscription rejectSubscription_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool disposed_ = false;
};
