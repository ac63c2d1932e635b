/*
 * Turns a meeting timer into what a view shows: state, whole seconds, last-seconds animation and
 * the name of who set it. The template model reads the current conference and listens to the timer
 * service; the float page model takes its timer from its parameters and then from broadcast
 * "update" messages. Changes and periodic ticks from either source end in commonStep(), which
 * tells the timer controller and then the listeners. Models are made through create(), as start()
 * needs a shared owner, and dispose() undoes the registrations.
 */
#include "app/meeting/windows/timer/zelk_meeting_timer_view_models.h"

#include "app/meeting/channels/http/meeting_timer_http_channel.h"
#include "app/meeting/model/data/conf_timer_entity.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/shell/desktop_event_broadcast.h"
#include "platform/bounded_json/bounded_json.h"

namespace {

using Json = nlohmann::ordered_json;

std::shared_ptr<ZelkMeetingTimerService> timerService() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingTimerService>();
}

// The pointer is borrowed from the service and null without a service or a conference, so callers
// fetch it anew for each event and do not keep it.
Conference* currentConference() {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  return service ? service->currentConf.get() : nullptr;
}

// The conference's custom timer when it has one that counts ("expiry" set, not 0).
const CustomTimerEntity* currentTimer() {
  Conference* conference = currentConference();
  if (!conference) return nullptr;
  const CustomTimerEntity& timer = conference->customTimerEntity;
  return timer.expiry.value_or(0) != 0 ? &timer : nullptr;
}

int64_t serverNow() { return MeetingTimerHttpChannel::instance().getTimerServerTimestamp(); }

// The timer of a float page's map; none without "expiry".
std::optional<CustomTimerEntity> timerOf(const Json& map) {
  const auto it = map.is_object() ? map.find("timerMap") : map.end();
  const CustomTimerEntity timer =
      CustomTimerEntity::fromJson(it == map.end() ? Json() : *it);
  if (timer.expiry.value_or(0) == 0) return std::nullopt;
  return timer;
}

}  // namespace

// The argument named params has been moved from by the time the body runs, so the checks read
// this->params.
ZelkMeetingTemplateViewModel::ZelkMeetingTemplateViewModel(
    Json params, std::shared_ptr<TimerController> controller)
    : timerController(std::move(controller)), params(std::move(params)) {
  // Absent (or null) is the template; another kind than a truth value fails.
  const auto it = this->params.is_object() ? this->params.find("floatPage") : this->params.end();
  if (it != this->params.end() && !it->is_null() && !it->is_boolean())
    throw std::invalid_argument("floatPage is no truth value");
  floatPage = it != this->params.end() && it->is_boolean() && it->get<bool>();
}

// Starting is a separate step because shared_from_this() works only once a shared_ptr owns the
// model, which is not yet so in the constructor.
std::shared_ptr<ZelkMeetingTemplateViewModel> ZelkMeetingTemplateViewModel::create(
    Json params, std::shared_ptr<TimerController> timerController) {
  std::shared_ptr<ZelkMeetingTemplateViewModel> model(
      new ZelkMeetingTemplateViewModel(std::move(params), std::move(timerController)));
  model->start();
  return model;
}

// A float page takes nothing from the conference here. Otherwise the present state is worked out
// first, and changes are listened for after that.
void ZelkMeetingTemplateViewModel::start() {
  if (floatPage) return;
  onCustomTimerChanged();
  if (auto service = timerService()) service->registerListener(shared_from_this());
}

// True for 0 to 5 seconds inclusive; a negative value gives Dismiss. With 4 seconds left on a
// paused timer, a change (needRunning true) gives Dismiss, while a tick (needRunning false) gives
// Red.
AnimationType ZelkMeetingTemplateViewModel::lastSeconds(int64_t seconds, bool needRunning,
                                                        bool isRunning) {
  const bool last = seconds >= 0 && seconds <= 5 && (!needRunning || isRunning);
  return last ? AnimationType::Red : AnimationType::Dismiss;
}

// The derived state counts only while running; otherwise the state is Pause whatever the seconds.
// Listeners are notified last, so they find state and animation already updated, whereas the
// controller is called before the animation changes.
void ZelkMeetingTemplateViewModel::commonStep(int64_t seconds, bool isRunning,
                                              AnimationType animationType) {
  const TimerState derived = timerStateInfo.processTimerState(isRunning ? 10 : 20, seconds);
  timerState = isRunning ? derived : TimerState::Pause;
  if (timerController) timerController->onTimerTimeChanged(timerState, seconds);
  animation = animationType;
  notifyListeners();
}

void ZelkMeetingTemplateViewModel::onCustomTimerChanged() {
  const CustomTimerEntity* timer = currentTimer();
  if (!timer) {
    if (noTimerCallback) noTimerCallback();
    return;
  }
  // Cleared first, so that a member who cannot be found leaves an empty name and not the previous
  // one.
  opUserName.clear();
  if (timer->opUserId) {
    if (const MemberPtr op = currentConference()->getMemberById(*timer->opUserId))
      opUserName = op->_getShowName();
  }
  running = timer->running == true;
  // The time left is worked out against the server's timestamp, not the local clock.
  const int64_t seconds = timerWholeSeconds(timer->calculateReserveTime(serverNow()));
  commonStep(seconds, running, lastSeconds(seconds, true, running));
}

// A tick brings its own remaining time and leaves opUserName and running as the last change set
// them. Without a timer it is ignored, and noTimerCallback is not called.
void ZelkMeetingTemplateViewModel::onCustomTimerPeriod(int64_t remaining) {
  const CustomTimerEntity* timer = currentTimer();
  if (!timer) return;
  const int64_t seconds = timerWholeSeconds(remaining);
  const bool counting = timer->running == true;
  commonStep(seconds, counting, lastSeconds(seconds, false, counting));
}

void ZelkMeetingTemplateViewModel::dispose() {
  if (!floatPage) {
    if (auto service = timerService()) service->unregisterListener(this);
  }
  ZelkMeetingBaseViewModel::dispose();
}

std::shared_ptr<ZelkMeetingFloatPageViewModel> ZelkMeetingFloatPageViewModel::create(
    Json params, std::shared_ptr<TimerController> timerController) {
  std::shared_ptr<ZelkMeetingFloatPageViewModel> model(
      new ZelkMeetingFloatPageViewModel(std::move(params), std::move(timerController)));
  model->start();
  return model;
}

// The parameters have the same shape as the data of an "onTimerChanged" message, so they go
// through the same method. If they hold a timer but no text opUserName, it throws before the
// handler is registered.
void ZelkMeetingFloatPageViewModel::start() {
  ZelkMeetingTemplateViewModel::start();
  onFloatPageTimerChanged(params);
  // The handler holds the model weakly, so being registered does not keep it alive; once the model
  // is gone, an update returns an empty value.
  std::weak_ptr<ZelkMeetingTemplateViewModel> weak = weak_from_this();
  updateHandler_ = makeListener<channels::EncodableValue(const std::string&,
                                                         const std::optional<std::string>&)>(
      [weak](const std::string& event, const std::optional<std::string>& text) {
        auto self = std::static_pointer_cast<ZelkMeetingFloatPageViewModel>(weak.lock());
        return self ? self->_handleEvent(event, text) : channels::EncodableValue();
      });
  DesktopEventBroadcast::registerNativeEvent("update", updateHandler_);
}

void ZelkMeetingFloatPageViewModel::onFloatPageTimerChanged(const Json& map) {
  const auto timer = timerOf(map);
  if (!timer) {
    if (noTimerCallback) noTimerCallback();
    return;
  }
  // Reached only with a timer present, which implies that map is an object, so find() is valid
  // here.
  const auto name = map.find("opUserName");
  if (name == map.end() || !name->is_string())
    throw std::invalid_argument("onTimerChanged without a text opUserName");
  opUserName = name->get<std::string>();
  running = timer->running == true;
  const int64_t seconds = timerWholeSeconds(timer->calculateReserveTime(serverNow()));
  commonStep(seconds, running, lastSeconds(seconds, true, running));
}

// Uses the remaining time sent in the message, not the server clock. The value must be a JSON
// integer: 5000 is taken, 5000.0 throws.
void ZelkMeetingFloatPageViewModel::onFloatPageTimerPeriod(const Json& map) {
  const auto timer = timerOf(map);
  if (!timer) return;
  const auto left = map.find("localRemainTimeMs");
  if (left == map.end() || !left->is_number_integer())
    throw std::invalid_argument("onTimerPeriod without an integer localRemainTimeMs");
  const int64_t seconds = timerWholeSeconds(left->get<int64_t>());
  const bool counting = timer->running == true;
  commonStep(seconds, counting, lastSeconds(seconds, false, counting));
}

channels::EncodableValue ZelkMeetingFloatPageViewModel::_handleEvent(
    const std::string&, const std::optional<std::string>& text) {
  const Json message = bounded_json::parseOrThrow<Json>(text.value_or(""));
  if (!message.is_object()) throw std::invalid_argument("an update that is no map");
  const auto type = message.find("type");
  if (type == message.end() || !type->is_string()) return {};
  const auto data = message.find("data");
  // Missing data becomes an empty map, which holds no timer: "onTimerChanged" then calls
  // noTimerCallback, and "onTimerPeriod" does nothing.
  const Json map = data == message.end() ? Json::object() : *data;
  if (*type == "onTimerChanged") {
    onFloatPageTimerChanged(map);
  } else if (*type == "onTimerPeriod") {
    onFloatPageTimerPeriod(map);
  } else if (*type == "noNextTimer") {
    // Listeners are told, but no field of the model changes.
    notifyListeners();
  }
  return {};
}

void ZelkMeetingFloatPageViewModel::dispose() {
  // Unregistered before the base class is disposed of, so updates stop first. The null check
  // covers a model whose start() threw early and a second call.
  if (updateHandler_) DesktopEventBroadcast::unRegisterNativeEvent("update", updateHandler_);
  updateHandler_.reset();
  ZelkMeetingTemplateViewModel::dispose();
}
