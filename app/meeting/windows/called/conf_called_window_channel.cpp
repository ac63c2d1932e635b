#include "app/meeting/windows/called/conf_called_window_channel.h"


#include "app/meeting/windows/called/called_view_model.h"
#include "app/services/json_params.h"
#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {
using Json = nlohmann::ordered_json;
constexpr const char* kEvents[] = {"conf_called_change", "window_closed", "conf_called_reject"};
}  // namespace

ConfCalledWindowChannel::~ConfCalledWindowChannel() {
  if (!handler_) return;
  for (const char* event : kEvents) DesktopEventBroadcast::unRegisterNativeEvent(event, handler_);
}

void ConfCalledWindowChannel::registerNativeEvent() {
  if (handler_) return;
  handler_ = makeListener<NativeEventSignature>(
      [this](const std::string& event, const std::optional<std::string>& params) {
        return onReceiveNativeMsg(event, params);
      });
  for (const char* event : kEvents) DesktopEventBroadcast::registerNativeEvent(event, handler_);
}

channels::EncodableValue ConfCalledWindowChannel::onReceiveNativeMsg(
    const std::string& event, const std::optional<std::string>& params) {
  if (event == "conf_called_change") {
    // The JSON text of a map (absent: "", no JSON), within the bounds of all
    // JSON from outside; anything else fails the event.
    Json map = parseObjectParams(params);
    eventBus_.fire(ConfCalledWindowEvent{std::move(map)});
  } else if (event == "window_closed") {
    eventBus_.fire(WindowClosedEvent{});
  } else if (event == "conf_called_reject") {
    eventBus_.fire(ConfCalledRejectEvent{});
  }
  return {};
}

CalledMainWindowState::CalledMainWindowState(EventBus& eventBus)
    : viewModel_(CalledViewModel::create()), channel_(eventBus) {
  viewModel_->init();
  channel_.registerNativeEvent();
  changeSubscription_ = eventBus.on<ConfCalledWindowEvent>(
      [this](const ConfCalledWindowEvent& event) { viewModel_->syncNativeData(event.map); });
  closedSubscription_ = eventBus.on<WindowClosedEvent>([this](const WindowClosedEvent&) {
    audioService_.stopVoipRing();
    viewModel_->cancelCallerTimer();
  });
  rejectSubscription_ =
      eventBus.on<ConfCalledRejectEvent>([this](const ConfCalledRejectEvent&) { _onCanClose(); });
}

CalledMainWindowState::~CalledMainWindowState() {
  *alive_ = false;
  dispose();
}

void CalledMainWindowState::dispose() {
  if (disposed_) return;
  disposed_ = true;
  audioService_.stopVoipRing();
  changeSubscription_.cancel();
  closedSubscription_.cancel();
  rejectSubscription_.cancel();
  viewModel_->dispose();
}

void CalledMainWindowState::pageShown() {
  engine::detach(
      DesktopChannelManager::instance().sendMessage("page_ready", Json{{"pageName", kTag}}));
}

QCoro::Task<void> CalledMainWindowState::_initPosition() {
  auto model = viewModel_;
  QRectF frame;
  int64_t screenId = 0;
  try {
    frame = co_await DesktopChannelManager::instance().getViewFrameOnScreen();
    screenId = co_await DesktopChannelManager::instance().getWindowScreenId();
  } catch (...) {
    // Without a place the decline still goes out, or the call would ring on;
    // the reply window then does not open, and the engine's report gets why.
    engine::reportUncaught(std::current_exception());
    co_return;
  }
  if (!model->conference->calledPosition) {
    model->conference->calledPosition =
        Json{{"left", frame.left()}, {"top", frame.top()}, {"screenId", screenId}};
  }
}

QCoro::Task<void> CalledMainWindowState::rejectAfterPosition(std::string log) {
  const std::weak_ptr<bool> alive = alive_;
  auto model = viewModel_;
  co_await _initPosition();
  if (alive.expired() || disposed_) co_return;
  LogUtil::info(kTag, log + model->conference->toString());
  model->rejectConference(CalledViewModel::kReasonByUser);
}

QCoro::Task<void> CalledMainWindowState::rejectByButton() {
  co_await rejectAfterPosition("onTap: rejectConference:");
}

bool CalledMainWindowState::_onCanClose() {
  engine::detach(rejectAfterPosition("close: rejectConference:"));
  return false;
}
