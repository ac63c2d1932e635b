/*
 * Takes the host's business data from the event bus, keeps the filter and reminder parts, and
 * passes updates on to the card views. Data enters through syncNativeData, which picks the handler
 * by "business_type". A new reminder gets its countdown text, a repeating timer that refreshes the
 * text, and a display report. The host's object is never altered: the text goes into a copy, while
 * the original pointer is kept to recognise the same object when it comes again. Errors from bus
 * events and timer ticks go to the engine's error reporting.
 */
#include "app/im/panels/im_common_dc_view_model.h"

#include <QDomDocument>
#include <QPointer>

#include "app/im/cards/card_events.h"
#include "app/im/panels/im_main_window_channel.h"
#include "app/l10n/s.h"
#include "app/services/local_report.h"
#include "app/services/report_data.h"
#include "app/shell/app_runtime.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// The values are those of "business_type" in the host's data; 0 also serves data without that key.
enum BusinessType { kMessageFilter = 0, kAssistantTips = 1, kMeetingReminder = 2 };

// A fractional number such as 5.0 is refused too, as is a number given as text.
int64_t wholeOf(const Json& calendar, const char* key) {
  auto it = calendar.find(key);
  if (it == calendar.end() || !it->is_number_integer())
    throw BusinessDataFormatError(std::string("reminder calendar without a whole-number \"") + key + "\"");
  return it->get<int64_t>();
}

// Runs a step whose failure goes to the engine's error reporting.
template <typename Step>
void reported(Step step) {
  // Used where the caller is the bus or the scheduler, so a malformed object ends just the one
  // step and not the code that called it.
  try {
    step();
  } catch (...) {
    engine::reportUncaught(std::current_exception());
  }
}

}  // namespace

// All times are whole seconds. Time ahead is rounded up and time elapsed is rounded down; a zero
// minute part switches to the text with hours alone.
MeetingCountdown meetingCountdown(const S& s, int64_t now, int64_t start, int64_t end) {
  if (now < start) {
    // Minutes ahead are rounded up, so "Start in" never reads 0 minutes
    // while the start is ahead; with hours ahead the minute part is rounded
    // after the split and may read 60.
    const int64_t r = start - now;
    // With 61 seconds to go, (61 + 59) / 60 gives 2 minutes; with 1 second, it gives 1.
    if (r < 3600) return {s.meeting_reminder_start_after_min((r + 59) / 60)};
    const int64_t h = r / 3600, m = (r % 3600 + 59) / 60;
    return {m != 0 ? s.meeting_reminder_start_after_hour_min(h, m) : s.meeting_reminder_start_after_hour(h)};
  }
  // The end second itself still counts as running; the meeting is over from end + 1.
  if (now <= end) {
    const int64_t e = now - start;
    if (e < 60) return {s.meeting_reminder_now()};
    if (e < 3600) return {s.meeting_reminder_started_min(e / 60)};
    // For 5400 seconds elapsed, h is 1 and m is 1800 / 60 = 30; for 3659 seconds, m is 0 and the
    // text names the hour alone.
    const int64_t h = e / 3600, m = (e % 3600) / 60;
    return {m != 0 ? s.meeting_reminder_started_hour_min(h, m) : s.meeting_reminder_started_hour(h)};
  }
  return {s.smart_device_quit_conf_cancel_tips(), true};
}

IMCommonDCViewModel::IMCommonDCViewModel(EventBus& bus, QObject* parent) : QObject(parent), bus_(bus) {
  _hookNativeEvent(bus);
}

// A close already asked for still reaches the host: the reminder is over.
IMCommonDCViewModel::~IMCommonDCViewModel() { cancelTimer(); }

void IMCommonDCViewModel::_hookNativeEvent(EventBus& bus) {
  subscription_ = bus.on<IMDCBusinessDataSyncEvent>([this](const IMDCBusinessDataSyncEvent& event) {
    reported([&] { syncNativeData(event.data); });
  });
}

void IMCommonDCViewModel::setMsgFilterParams(Data params) {
  // Compares pointers, not contents: an equal object at another address is stored and notifies
  // again.
  if (params == msgFilterParams_) return;
  msgFilterParams_ = std::move(params);
  emit changed();
}

void IMCommonDCViewModel::syncNativeData(const Data& data) {
  if (!data) return;
  const Json& object = *data;
  int64_t type = 0;
  // A missing type reads as 0, the message filter; a type that is present but null or text raises.
  if (auto it = object.find("business_type"); it != object.end()) {
    if (!it->is_number_integer()) throw BusinessDataFormatError("\"business_type\" is not a whole number");
    type = it->get<int64_t>();
  }
  switch (type) {
    case kMessageFilter:
      setMsgFilterParams(data);
      break;
    case kMeetingReminder:
      syncMeetingReminderData(data);
      break;
    case kAssistantTips:
      break;
    default:
      // Raising here skips the event below, so card views get no data of an unknown type.
      throw BusinessDataFormatError("unknown business type " + std::to_string(type));
  }
  // The reminder's card gets the stored copy, which carries the countdown
  // text; the host's object has none and would blank it.
  const bool current = type == kMeetingReminder && data == reminderSource_ && reminderData_;
  // For a new reminder with a calendar this follows the event that setTimeCountdownStr has fired;
  // for a repeated one it is the only event.
  bus_.fire(DynamicCardContentUpdateEvent{current ? *reminderData_ : object});
}

void IMCommonDCViewModel::syncMeetingReminderData(const Data& data) {
  // The same object again keeps the running timer and the hover flags, and sends no second report.
  if (data == reminderSource_) return;
  reminderSource_ = data;
  reminderData_ = data;
  reviewHoverReported = false;
  hoverReported = false;
  // Data that cannot be read raises here, before the timer starts, listeners are notified or the
  // report goes out.
  setTimeCountdownStr();
  startTimer();
  emit changed();
  reportMeetingReminder();
}

void IMCommonDCViewModel::cancelTimer() {
  if (timer_) engine::Scheduler::current().cancel(timer_);
  // Zero means "no timer"; countingDown relies on it.
  timer_ = 0;
}

void IMCommonDCViewModel::startTimer() {
  // Ends an earlier timer first, so at most one repeats for this view model.
  cancelTimer();
  // The tick holds a guarded pointer, which turns null when the view model is destroyed.
  QPointer<IMCommonDCViewModel> self(this);
  timer_ = engine::Scheduler::current().repeating(kTickMs, [self] {
    if (self) reported([&] { self->setTimeCountdownStr(); });
  });
}

void IMCommonDCViewModel::setTimeCountdownStr() {
  if (!reminderData_) return;
  auto body = reminderData_->find("business_data");
  if (body == reminderData_->end() || body->is_null()) return;
  if (!body->is_object()) throw BusinessDataFormatError("\"business_data\" is not an object");
  if (auto msg = body->find("msg"); msg != body->end())
    reminderMsg_ = msg->is_string() ? std::optional<std::string>(msg->get<std::string>()) : std::nullopt;
  // The calendar is JSON held as text inside the JSON body, so it needs a parse of its own. An
  // absent text is an error, while an empty one means there is no countdown to show.
  auto calendarText = body->find("vcengine_strong_remind_calendar");
  if (calendarText == body->end() || !calendarText->is_string())
    throw BusinessDataFormatError("reminder without a \"vcengine_strong_remind_calendar\" text");
  if (calendarText->get_ref<const std::string&>().empty()) return;
  const Json calendar = bounded_json::parseOrThrow<Json>(calendarText->get<std::string>());
  if (!calendar.is_object()) throw BusinessDataFormatError("reminder calendar is not an object");
  const int64_t start = wholeOf(calendar, "start"), end = wholeOf(calendar, "end");

  // The clock's value is divided by 1000 to reach the seconds that "start" and "end" are in.
  const int64_t now = engine::now() / 1000;
  const MeetingCountdown countdown = meetingCountdown(S::current(), now, start, end);
  // The close request waits kCloseDelayMs, and its callback captures nothing, so it does not
  // depend on this view model being alive.
  if (countdown.ended) {
    cancelTimer();
    // Every time the reminder is found over, the host is asked to close it.
    engine::Scheduler::current().singleShot(kCloseDelayMs, [] {
      engine::detach(AppRuntime::instance().api2Host.toHostMessage(
          Front2NAMessage{"front_msg_type_normal", "meeting_reminder_close", std::nullopt}));
    });
  }
  // Stored data is shared and const, so holders of the earlier pointer keep what they had. The
  // copy already contains the previous "countDownStr", which the new text overwrites.
  auto copy = std::make_shared<Json>(*reminderData_);
  (*copy)["business_data"]["countDownStr"] = countdown.text;
  reminderData_ = copy;
  bus_.fire(DynamicCardContentUpdateEvent{*copy});
}

void IMCommonDCViewModel::reportMeetingReminder() {
  std::string eventId;
  if (reminderData_) {
    auto it = reminderData_->find("event_id");
    if (it != reminderData_->end() && it->is_string()) eventId = it->get<std::string>();
  }
  ReportData show;
  show.repId = "20005.1.36";
  show.repType = "show";
  show.repParams = Json{{"event_id", eventId}};
  LocalReport::uploadLocalReport(show);
  // Cleared first, since each of the returns below means that no review area is shown.
  reviewAreaShown = false;

  if (!reminderMsg_ || reminderMsg_->empty()) return;
  // A plain text search spares the XML parse for messages that mention neither review line.
  if (reminderMsg_->find("review_line1") == std::string::npos &&
      reminderMsg_->find("review_line2") == std::string::npos)
    return;
  QDomDocument doc;
  if (!doc.setContent(QString::fromStdString(*reminderMsg_))) return;
  // The card message is a "msg" document; any other root has no review area.
  const QDomElement msg = doc.firstChildElement(QStringLiteral("msg"));
  const QDomElement contents =
      msg.firstChildElement(QStringLiteral("text")).firstChildElement(QStringLiteral("contents"));
  if (contents.isNull()) return;
  const QDomElement first = contents.firstChildElement(QStringLiteral("text"));
  // Only the first "text" child of "contents" is looked at; it must carry both the id and c="1"
  // for the review area to be reported.
  if (first.isNull() || first.attribute(QStringLiteral("id")) != QStringLiteral("review_area_install") ||
      first.attribute(QStringLiteral("c")) != QStringLiteral("1"))
    return;
  ReportData review;
  review.repId = "20010.2.31";
  review.repType = "show";
  LocalReport::uploadLocalReport(review);
  reviewAreaShown = true;
}
