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

// The truth value under `key`; none when it is missing or no truth value.
std::optional<bool> flagAt(const Json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  auto it = map.find(key);
  if (it == map.end() || !it->is_boolean()) return std::nullopt;
  return it->get<bool>();
}

// A number of the page's anchor rectangle, read through its text: a number
// or a decimal text; anything else is 0.
double rectNumber(const Json& rect, const char* key) {
  auto it = rect.find(key);
  if (it == rect.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (!it->is_string()) return 0;
  const std::string& text = it->get_ref<const std::string&>();
  double value = 0;
  auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || at != text.data() + text.size()) return 0;
  // "nan" and "inf" read as numbers too, but place no page.
  return std::isfinite(value) ? value : 0;
}

// The start value of a conference's timer has no expiry: no timer.
bool hasTimer(const CustomTimerEntity& t) { return t.expiry && *t.expiry != 0; }

}  // namespace

// ---- host events ------------------------------------------------------------------------

void ConfMainContentStateChangeNotifier::_hookNativeEvent(EventBus& bus) {
  std::weak_ptr<ConfMainContentStateChangeNotifier> weak = weak_from_this();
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
  nativeEventSubscription_.push_back(bus.on<ScreenShotEvent>([weak](const ScreenShotEvent&) {
    auto self = weak.lock();
    if (self && !self->isDisposed()) self->parseScreenShotEvent();
  }));
  // The host's share picker and the shared application's end drive the share flow.
  nativeEventSubscription_.push_back(
      bus.on<ConfMainContentStartEvent>([weak](const ConfMainContentStartEvent& event) {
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
void followPanel(const char* name, const Json& params,
                 const std::shared_ptr<ConfToolBarStateChangeNotifier>& bar, ConfButton button,
                 bool (ConfToolBarStateChangeNotifier::*selected)() const,
                 void (ConfToolBarStateChangeNotifier::*select)(bool)) {
  const auto show = flagAt(params, "show");
  if (!show) {
    warn(MeetingContext::ui,
         std::string(name) + ": no truth value \"show\": " + bounded_json::dump(params));
    return;
  }
  if (!bar) return;
  if (!*show)
    ((*bar).*select)(false);
  else if (!((*bar).*selected)())
    bar->onButtonClick(button);
}

}  // namespace

void ConfMainContentStateChangeNotifier::parseAINoteEventInfo(const AINotePannelEvent& event) {
  followPanel("parseAINoteEventInfo", event.params, toolBar_.lock(), ConfButton::note,
              &ConfToolBarStateChangeNotifier::selectNote,
              &ConfToolBarStateChangeNotifier::setSelectNote);
}

void ConfMainContentStateChangeNotifier::parseMeetingSummaryEventInfo(
    const MeetingSummaryPannelEvent& event) {
  info(MeetingContext::ui, std::string(kSummaryTag) + " parseMeetingSummaryEventInfo : " +
                               bounded_json::dump(event.params));
  followPanel("parseMeetingSummaryEventInfo", event.params, toolBar_.lock(), ConfButton::summary,
              &ConfToolBarStateChangeNotifier::selectSummary,
              &ConfToolBarStateChangeNotifier::setSelectSummary);
}

void ConfMainContentStateChangeNotifier::parseScreenShotEvent() {
  forceMasterType = _getForceMasterType();
  if (forceMasterType != ZelkMeetingForceMasterType::lumShare) return;
  Conference* c = conference();
  if (c && c->aigcStatus != ConferenceAigcStatus::opened) return;
  auto window = windowState_.lock();
  if (!window) return;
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

// The panel event's "show" and "reason" (a position in the reasons); none,
// logged, when either is missing or out of range.
std::optional<std::pair<bool, EHRSpaceChangeReason>> panelEvent(const char* name, const Json& map) {
  const auto show = flagAt(map, "show");
  std::optional<EHRSpaceChangeReason> reason;
  auto it = map.is_object() ? map.find("reason") : map.end();
  if (it != map.end() && it->is_number_integer()) {
    const int64_t index = it->get<int64_t>();
    if (index >= 0 && index < enumCount<EHRSpaceChangeReason>())
      reason = enumFromPosition<EHRSpaceChangeReason>(index);
  }
  if (!show || !reason) {
    warn(MeetingContext::interview,
         std::string(name) + ": ignored, bad fields: " + bounded_json::dump(map));
    return std::nullopt;
  }
  return std::make_pair(*show, *reason);
}

}  // namespace

void ConfMainContentStateChangeNotifier::parseInvterviewSpaceEventInfo(
    const InterviewSpaceEvent& event) {
  if (auto fields = panelEvent("parseInvterviewSpaceEventInfo", event.params))
    refreshInterviewSpace(fields->first, fields->second);
}

void ConfMainContentStateChangeNotifier::parseCodeAssetmentEventInfo(
    const CodingPannelEvent& event) {
  if (auto fields = panelEvent("parseCodeAssetmentEventInfo", event.params))
    refreshCodeAssetment(fields->first, fields->second);
}

// ---- HR panels after a share ------------------------------------------------------------

void ConfMainContentStateChangeNotifier::exitSharingMode() {
  info(MeetingContext::screenShare, "exitSharingMode");
  refreshInterviewSpaceWhenShareStopped();
  refreshCodeAssetmentWhenShareStopped();
}

void ConfMainContentStateChangeNotifier::refreshInterviewSpaceWhenShareStopped() {
  Conference* c = conference();
  if (!c || !c->canShowInterviewSpace() || interviewSpaceInfo.show || !canAutoOpenInterviewSpace())
    return;
  info(MeetingContext::interview, "refreshInterviewSpaceWhenShareStopped");
  refreshInterviewSpace(true, EHRSpaceChangeReason::shareevent);
}

void ConfMainContentStateChangeNotifier::refreshCodeAssetmentWhenShareStopped() {
  if (!conference() || !isShowCodeAssetmentEntry() || codeAssessmentInfo.show ||
      !canAutoOpenCodeAssetment())
    return;
  info(MeetingContext::interview, "refreshCodeAssetmentWhenShareStopped");
  refreshCodeAssetment(true, EHRSpaceChangeReason::shareevent);
}

// ---- timer pages ------------------------------------------------------------------------

void ConfMainContentStateChangeNotifier::timerPageCommand(const std::string& command,
                                                          const Json& params) {
  if (isDisposed()) return;
  if (command == "timer_status_page_action") {
    timerStatusPageAction(params);
  } else if (command == "show_setup_timer_page") {
    showSetupTimerFloatPage();
  } else if (command == "show_timer_status_page") {
    engine::detach(showTimerStatusFloatPage(params));
  }
}

void ConfMainContentStateChangeNotifier::timerStatusPageAction(const Json& params) {
  auto field = params.is_object() ? params.find("action") : params.end();
  const std::string action =
      field != params.end() && field->is_string() ? field->get<std::string>() : "";
  auto timers = ZelkMeetingModuleCenter::shared().read<ZelkMeetingTimerService>();
  auto op = [&](TimerAction timerAction) {
    if (timers) engine::detach(timers->opConfTimer(timerAction));
  };
  if (action == "startTimer") {
    MeetingTimerReport::reportStartTimer();
    op(TimerAction::resume);
  } else if (action == "stopTimer") {
    MeetingTimerReport::reportStopTimer();
    op(TimerAction::cancel);
  } else if (action == "pauseTimer") {
    MeetingTimerReport::reportPauseTimer();
    op(TimerAction::pause);
  } else if (action == "setTimer") {
    auto duration = params.is_object() ? params.find("duration") : params.end();
    // Minutes; the timer service takes milliseconds, which must not overflow.
    constexpr int64_t kMaxMinutes = std::numeric_limits<int64_t>::max() / 60000;
    if (duration == params.end() || !duration->is_number_integer() ||
        duration->get<int64_t>() <= 0 || duration->get<int64_t>() > kMaxMinutes) {
      warn(MeetingContext::ui,
           "setTimer without a positive \"duration\": " + bounded_json::dump(params));
      return;
    }
    const auto ringing = flagAt(params, "playVoice");
    if (auto title = titleBar_.lock())
      title->startCustomTimer(duration->get<int64_t>(), ringing.value_or(false));
  } else {
    warn(MeetingContext::ui, "timerStatusPageAction: unknown action \"" + action + "\"");
  }
}

void ConfMainContentStateChangeNotifier::showSetupTimerFloatPage() {
  MeetingTimerReport::reportNewShowPanel("1");
}

QCoro::Task<void> ConfMainContentStateChangeNotifier::showTimerStatusFloatPage(Json params) {
  auto keep = shared_from_this();
  Conference* c = conference();
  Json timerMap;
  std::string opUserName;
  if (c && hasTimer(c->customTimerEntity)) {
    timerMap = c->customTimerEntity.toJson();
    if (const auto& op = c->customTimerEntity.opUserId) {
      if (MemberPtr member = c->getMemberById(*op)) opUserName = member->_getShowName();
    }
  }
  const Json rect = params.is_object() ? params.value("rect", Json::object()) : Json::object();
  const Json anchor = rect.is_object() ? rect : Json::object();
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
