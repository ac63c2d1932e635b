// The content area's host events and timers: the side-panel events the main
// window's channel fires on the event bus, the idle countdown that ends a
// meeting nobody uses, the meeting timer's pages in other engines, and the
// return of the HR panels once sharing stops.
#include <charconv>
#include <cmath>
#include <limits>

#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_window_channel.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/model_errors.h"
#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_timer_service.h"
#include "app/services/json_params.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr char kSummaryTag[] = "[MEETING_SUMMARY]";

void info(MeetingContext context, const std::string& text) {
  MeetingLog::info(ConfMainContentStateChangeNotifier::kTag, context, text);
}

void warn(MeetingContext context, const std::string& text) {
  MeetingLog::waring(ConfMainContentStateChangeNotifier::kTag, context, text);
}

// The truth value under `key`; a map without one fails the event.
bool flagAt(const Json& map, const char* key) {
  auto it = map.is_object() ? map.find(key) : map.end();
  // No conversion is made: 1 or "true" fails just as a missing key does, and the error text
  // carries the map for the log.
  if (!map.is_object() || it == map.end() || !it->is_boolean())
    throw MeetingTypeError(std::string("\"") + key + "\" is no truth value: " +
                           bounded_json::dump(map));
  return it->get<bool>();
}

// A number of the page's anchor rectangle, read through its text as a
// decimal number; anything else fails the page.
double rectNumber(const Json& rect, const char* key) {
  // An event without a "rect" hands in JSON null; it finds no key and ends in the error below.
  auto it = rect.is_object() ? rect.find(key) : rect.end();
  std::optional<double> value;
  if (it != rect.end() && it->is_number()) {
    value = it->get<double>();
  } else if (it != rect.end() && it->is_string()) {
    const std::string& text = it->get_ref<const std::string&>();
    double parsed = 0;
    auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    // The whole text must be used up. "12.5" reads as 12.5, while "12.5px" stops at the p and
    // leaves no value. from_chars also ignores the locale, so the decimal sign is a point
    // everywhere.
    if (error == std::errc() && at == text.data() + text.size()) value = parsed;
  }
  // "nan" and "inf" read as numbers too, but place no page.
  if (!value || !std::isfinite(*value))
    throw MeetingTypeError(std::string("timer page \"rect\": \"") + key +
                           "\" is no number: " + bounded_json::dump(rect));
  return *value;
}

// The start value of a conference's timer has no expiry: no timer.
bool hasTimer(const CustomTimerEntity& t) { return t.expiry && *t.expiry != 0; }

}  // namespace

// ---- host events ------------------------------------------------------------------------

void ConfMainContentStateChangeNotifier::_hookNativeEvent(EventBus& bus) {
  // The handlers hold a weak pointer, so the bus does not keep the content area alive.
  // weak_from_this needs an object already owned by a shared_ptr; called from a constructor it
  // would give an empty pointer and the handlers would drop their events silently.
  std::weak_ptr<ConfMainContentStateChangeNotifier> weak = weak_from_this();
  // The event type is deduced from the handler's parameter, so a new event with a handler of this
  // shape needs one more route line and nothing else.
  auto route =
      [&]<typename Event>(void (ConfMainContentStateChangeNotifier::*handler)(const Event&)) {
        nativeEventSubscription_.push_back(bus.on<Event>([weak, handler](const Event& event) {
          auto self = weak.lock();
          if (self && !self->isDisposed()) ((*self).*handler)(event);
        }));
      };
  route(&ConfMainContentStateChangeNotifier::parseAINoteEventInfo);
  route(&ConfMainContentStateChangeNotifier::parseMeetingSummaryEventInfo);
  route(&ConfMainContentStateChangeNotifier::parseCodeAssetmentEventInfo);
  route(&ConfMainContentStateChangeNotifier::parseInvterviewSpaceEventInfo);
  // Subscribed by hand because parseScreenShotEvent takes no event and so does not fit route.
  nativeEventSubscription_.push_back(bus.on<ScreenShotEvent>([weak](const ScreenShotEvent&) {
    auto self = weak.lock();
    if (self && !self->isDisposed()) self->parseScreenShotEvent();
  }));
  // The host's share picker and the shared application's end drive the share flow.
  nativeEventSubscription_.push_back(
      bus.on<ConfMainContentStartEvent>([weak](const ConfMainContentStartEvent& event) {
        // The locked pointer keeps the object alive until the handler returns, even if the last
        // other owner lets go meanwhile.
        auto self = weak.lock();
        if (!self || self->isDisposed()) return;
        info(MeetingContext::screenShare,
             "conf_start_share_action_sync: " + bounded_json::dump(event.params).substr(0, 1024));
        try {
          self->onShareStartEvent(event.params);
        } catch (...) {
          // A request that does not read changes nothing and is the engine's
          // reported error; the bus's other listeners still hear the event.
          engine::reportUncaught(std::current_exception());
        }
      }));
  nativeEventSubscription_.push_back(
      bus.on<ConfMainContentShareAppCloseEvent>([weak](const ConfMainContentShareAppCloseEvent&) {
        auto self = weak.lock();
        if (!self || self->isDisposed()) return;
        info(MeetingContext::screenShare, "conf_share_application_close");
        self->onShareAppCloseEvent();
      }));
}

namespace {

// A side panel the host opened or closed: an open one is clicked open on the
// tool bar unless it is selected already, a closed one only deselected.
void followPanel(const Json& params,
                 const std::shared_ptr<ConfToolBarStateChangeNotifier>& bar, ConfButton button,
                 bool (ConfToolBarStateChangeNotifier::*selected)() const,
                 void (ConfToolBarStateChangeNotifier::*select)(bool)) {
  // Read before the tool bar is tested, so a malformed event fails in the same way whether or not
  // a tool bar exists.
  const bool show = flagAt(params, "show");
  if (!bar) return;
  if (!show)
    ((*bar).*select)(false);
  else if (!((*bar).*selected)())
    bar->onButtonClick(button);
}

}  // namespace

void ConfMainContentStateChangeNotifier::parseAINoteEventInfo(const AINotePannelEvent& event) {
  followPanel(event.params, toolBar_.lock(), ConfButton::note,
              &ConfToolBarStateChangeNotifier::selectNote,
              &ConfToolBarStateChangeNotifier::setSelectNote);
}

void ConfMainContentStateChangeNotifier::parseMeetingSummaryEventInfo(
    const MeetingSummaryPannelEvent& event) {
  info(MeetingContext::ui, std::string(kSummaryTag) + " parseMeetingSummaryEventInfo : " +
                               bounded_json::dump(event.params));
  followPanel(event.params, toolBar_.lock(), ConfButton::summary,
              &ConfToolBarStateChangeNotifier::selectSummary,
              &ConfToolBarStateChangeNotifier::setSelectSummary);
}

void ConfMainContentStateChangeNotifier::parseScreenShotEvent() {
  // The member is refreshed even when the method then stops, so later readers of forceMasterType
  // see the current pin or share.
  forceMasterType = _getForceMasterType();
  if (forceMasterType != ZelkMeetingForceMasterType::lumShare) return;
  Conference* c = conference();
  // A conference whose aigcStatus is not opened ends the event; a missing conference does not.
  if (c && c->aigcStatus != ConferenceAigcStatus::opened) return;
  auto window = windowState_.lock();
  if (!window) return;
  // The button's current animation decides. A button being shown or clicked is left alone, a
  // hidden one is brought back, and in the remaining states the timer that makes it disappear is
  // started.
  switch (window->animationType()) {
    case ConfShotBtnAnimationType::show:
    case ConfShotBtnAnimationType::click:
    case ConfShotBtnAnimationType::showAndClick:
    case ConfShotBtnAnimationType::shortcut:
      return;
    case ConfShotBtnAnimationType::hidden:
      window->setAnimationType(ConfShotBtnAnimationType::show);
      return;
    default:
      window->startShotBtnDisappearTimer();
  }
}

namespace {

// The panel event's "show" and "reason" (a position in the reasons); either
// missing, of another kind or out of range fails the event.
std::pair<bool, EHRSpaceChangeReason> panelEvent(const Json& map) {
  // flagAt throws unless the map is an object, so the lookup of "reason" below works on an object.
  // Keep this order.
  const bool show = flagAt(map, "show");
  auto it = map.find("reason");
  if (it == map.end() || !it->is_number_integer())
    throw MeetingTypeError("\"reason\" is no integer: " + bounded_json::dump(map));
  return {show, enumFromPosition<EHRSpaceChangeReason>(it->get<int64_t>())};
}

}  // namespace

void ConfMainContentStateChangeNotifier::parseInvterviewSpaceEventInfo(
    const InterviewSpaceEvent& event) {
  // Both values are read before anything is touched, so an event that fails leaves the panel as it
  // was. The host's reason is passed on as it came, and it matters later:
  // interviewSpaceStatusChanged changes layout and pin for manual but not for the others.
  const auto [show, reason] = panelEvent(event.params);
  refreshInterviewSpace(show, reason);
}

void ConfMainContentStateChangeNotifier::parseCodeAssetmentEventInfo(
    const CodingPannelEvent& event) {
  // As with the interview space, a bad event throws before refreshCodeAssetment is reached, and a
  // conference without a coding address ignores a good one.
  const auto [show, reason] = panelEvent(event.params);
  refreshCodeAssetment(show, reason);
}

// ---- HR panels after a share ------------------------------------------------------------

void ConfMainContentStateChangeNotifier::exitSharingMode() {
  info(MeetingContext::screenShare, "exitSharingMode");
  // The interview space goes first and so has priority. Once it is recorded as open,
  // canAutoOpenCodeAssetment refuses, and the second call leaves the code assessment closed.
  refreshInterviewSpaceWhenShareStopped();
  refreshCodeAssetmentWhenShareStopped();
}

void ConfMainContentStateChangeNotifier::refreshInterviewSpaceWhenShareStopped() {
  Conference* c = conference();
  // A space the user closed by hand before or during the share stays closed, because
  // canAutoOpenInterviewSpace looks at the recorded reason.
  if (!c || !c->canShowInterviewSpace() || interviewSpaceInfo.show || !canAutoOpenInterviewSpace())
    return;
  info(MeetingContext::interview, "refreshInterviewSpaceWhenShareStopped");
  refreshInterviewSpace(true, EHRSpaceChangeReason::shareevent);
}

void ConfMainContentStateChangeNotifier::refreshCodeAssetmentWhenShareStopped() {
  // The order of the tests counts: both predicates throw without a conference, so conference()
  // comes first.
  if (!conference() || !isShowCodeAssetmentEntry() || codeAssessmentInfo.show ||
      !canAutoOpenCodeAssetment())
    return;
  info(MeetingContext::interview, "refreshCodeAssetmentWhenShareStopped");
  refreshCodeAssetment(true, EHRSpaceChangeReason::shareevent);
}

// ---- timer pages ------------------------------------------------------------------------

void ConfMainContentStateChangeNotifier::timerPageCommand(const std::string& command,
                                                          const Json& params) {
  // A page in another engine can still send a command after this object was disposed; such a
  // command is dropped.
  if (isDisposed()) return;
  if (command == "timer_status_page_action") {
    timerStatusPageAction(params);
  } else if (command == "show_setup_timer_page") {
    showSetupTimerFloatPage();
  } else if (command == "show_timer_status_page") {
    // This runs as a detached coroutine, so a bad "rect" fails inside the task and not in the
    // caller. A bad setTimer request, by contrast, throws straight out of timerPageCommand.
    engine::detach(showTimerStatusFloatPage(params));
  }
}

void ConfMainContentStateChangeNotifier::timerStatusPageAction(const Json& params) {
  auto field = params.is_object() ? params.find("action") : params.end();
  // A missing action, or one that is not a string, becomes an empty text and ends in the warning
  // at the bottom instead of failing.
  const std::string action =
      field != params.end() && field->is_string() ? field->get<std::string>() : "";
  auto timers = ZelkMeetingModuleCenter::shared().read<ZelkMeetingTimerService>();
  // Without a timer service the operation is skipped, though the usage report made before it still
  // counts the click.
  auto op = [&](TimerAction timerAction) {
    if (timers) engine::detach(timers->opConfTimer(timerAction));
  };
  if (action == "startTimer") {
    MeetingTimerReport::reportStartTimer();
    // startTimer continues an existing timer; a new one with its own length comes through
    // setTimer.
    op(TimerAction::resume);
  } else if (action == "stopTimer") {
    MeetingTimerReport::reportStopTimer();
    op(TimerAction::cancel);
  } else if (action == "pauseTimer") {
    MeetingTimerReport::reportPauseTimer();
    op(TimerAction::pause);
  } else if (action == "setTimer") {
    // Minutes, an integer, and whether it rings, a truth value; the timer
    // service takes milliseconds, which must not overflow.
    auto duration = params.find("duration");
    // is_number_integer is true for unsigned values too. One above INT64_MAX would change its
    // value when read as int64_t below, so it is refused here.
    if (duration == params.end() || !duration->is_number_integer() ||
        (duration->is_number_unsigned() && duration->get<uint64_t>() > uint64_t(INT64_MAX)))
      throw MeetingTypeError("setTimer: \"duration\" is no integer: " + bounded_json::dump(params));
    // One minute is 60000 ms, so the limit is 9223372036854775807 / 60000 = 153722867280912 whole
    // minutes. That count still fits once turned into milliseconds; one minute more throws. The
    // same bound holds on the negative side.
    constexpr int64_t kMaxMinutes = std::numeric_limits<int64_t>::max() / 60000;
    const int64_t minutes = duration->get<int64_t>();
    if (minutes > kMaxMinutes || minutes < -kMaxMinutes)
      throw MeetingRangeError("setTimer: " + std::to_string(minutes) + " minutes overflow the timer");
    // Read before the title bar is looked up: a request without "playVoice" fails even when there
    // is no title bar to start the timer.
    const bool ringing = flagAt(params, "playVoice");
    // The title bar gets minutes, not milliseconds; the range check above guards the conversion
    // that comes later.
    if (auto title = titleBar_.lock()) title->startCustomTimer(minutes, ringing);
  } else {
    warn(MeetingContext::ui, "timerStatusPageAction: unknown action \"" + action + "\"");
  }
}

void ConfMainContentStateChangeNotifier::showSetupTimerFloatPage() {
  MeetingTimerReport::reportNewShowPanel("1");
}

// The parameters are taken by value because a coroutine can outlive the caller's object, and keep
// holds this object until the page request is finished.
QCoro::Task<void> ConfMainContentStateChangeNotifier::showTimerStatusFloatPage(Json params) {
  auto keep = shared_from_this();
  Conference* c = conference();
  Json timerMap;
  std::string opUserName;
  // Without a running timer the page gets a null timerMap and an empty name. The name also stays
  // empty when the member who set the timer is not found in the conference.
  if (c && hasTimer(c->customTimerEntity)) {
    timerMap = c->customTimerEntity.toJson();
    if (const auto& op = c->customTimerEntity.opUserId) {
      if (MemberPtr member = c->getMemberById(*op)) opUserName = member->_getShowName();
    }
  }
  // value() throws on anything but an object, hence the test. A missing "rect" becomes null, and
  // rectNumber then fails the page.
  const Json anchor = params.is_object() ? params.value("rect", Json()) : Json();
  // Centres the 216 wide page on the anchor: 108 is half its width. An anchor at left 500 with
  // width 40 has its middle at 520, so the page starts at 412 and ends at 628. Change the 108
  // together with the width below.
  const double left = rectNumber(anchor, "left") + rectNumber(anchor, "width") / 2 - 108;
  const double top = rectNumber(anchor, "top");
  FloatPageOptions options;
  options.windowLevel = 20;
  auto show = DesktopChannelManager::instance().showGlobalFloatPage(
      "conf_template_timer",
      Json{{"floatPage", true}, {"timerMap", timerMap}, {"opUserName", opUserName}},
      QRectF(left, top, 216, 134), std::move(options));
  co_await std::move(show);
}
