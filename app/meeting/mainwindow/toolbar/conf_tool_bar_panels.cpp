// The two document panels of the right side, the AI notes and the meeting
// template: the host renders them; the tool bar selects them, makes sure the
// booked meeting has its document, and tells the host to open, close or
// scroll them.
#include "app/l10n/s.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/data/aigc_content_records.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/ai_usage_reports.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_book_meeting_service.h"
#include "app/meeting/service/zelk_meeting_detail_logic.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/services/json_params.h"
#include "app/services/toast_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Opens, closes and scrolls the AI notes and the meeting template by sending messages to the host,
// while the selection flags of members, notes and summary record which panel is chosen. The paths
// that open a document first await queryMeetingOrNoteDocInfo, then test whether the bar was
// disposed, change the selection, and send a message built by documentParams. With openWindow set,
// the document goes to its own window and the selection is left alone. Items to scroll to arrive
// as channel maps, are turned into JSON with text keys, and travel as a locate descriptor.
constexpr const char* kTag = ConfToolBarStateChangeNotifier::kTag;
// The template's timer of this status has ended: the host offers a new one.
constexpr int64_t kTimerStatusEnded = 30;
constexpr int64_t kTimerNotifyDelayMs = 500;

// Detached: callers neither wait for the host nor learn whether it handled the message.
void sendToHost(std::string event, Json params) {
  engine::detach(
      DesktopChannelManager::instance().sendMessage(std::move(event), std::move(params)));
}

// Keeps the key in the message with a null value, where leaving it out would change the shape the
// host receives.
template <typename T>
Json valueOrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json();
}

// Takes the first kind that matches: the integer 7 becomes "7", the flag true becomes "true". A
// null, list or map key gives nullopt, which textKeyedMap turns into an exception.
std::optional<std::string> keyText(const channels::EncodableValue& key) {
  if (const auto* text = key.getIf<std::string>()) return *text;
  if (const auto* small = key.getIf<int32_t>()) return std::to_string(*small);
  if (const auto* large = key.getIf<int64_t>()) return std::to_string(*large);
  if (const auto* flag = key.getIf<bool>()) return *flag ? "true" : "false";
  if (const auto* real = key.getIf<double>()) return bounded_json::dump(Json(*real));
  return std::nullopt;
}

// A map with its keys as texts; deeper maps must already have text keys.
Json textKeyedMap(const channels::EncodableMap& map, bool nested) {
  // Keys that differ in kind but not in text fall together: with both the integer 1 and the text
  // "1", the entry visited later replaces the earlier one.
  Json out = Json::object();
  for (const auto& [key, value] : map) {
    const auto text = keyText(key);
    if (!text) throw HostMessageFormatError("a map key is neither a text nor a number");
    const auto* inner = value.getIf<channels::EncodableMap>();
    // The recursive call passes false, so exactly two levels are converted here. In {1: {2: x}}
    // both keys become texts; a map inside x is handed to fromEncodable, as is a map within a
    // list.
    out[*text] = inner && nested ? textKeyedMap(*inner, false) : fromEncodable(value);
  }
  return out;
}

// The place of an item (its JSON form) that the host scrolls a document to:
// the item's locate descriptor; none for a map that is no item.
Json locateDescriptor(const Json& item) {
  const AigcContentPtr model = QeBMConfAIGCContentBase::getAigcItemByJson(item);
  return model ? model->getAIGCDictByAIGCModel() : Json();
}

}  // namespace

// Both ids must be present and nonzero, a missing one counting as 0. An appointmentId of 5 with no
// id gives false, and queryMeetingOrNoteDocInfo then asks the service.
bool ConfToolBarStateChangeNotifier::_checkRightBeforeOpenMeetingTemplateOrNote() const {
  auto conference = currentConference();
  if (!conference) return false;
  const BookingInfo& booking = conference->bookingInfo;
  return booking.appointmentId.value_or(0) != 0 && booking.id.value_or(0) != 0;
}

// Reads the booking afresh on each call. Callers build the message after awaiting
// queryMeetingOrNoteDocInfo, so the host gets the ids as they stand then. Without a conference an
// empty booking supplies them.
Json ConfToolBarStateChangeNotifier::documentParams(bool show, bool openWindow) const {
  Json params{{"show", show}, {"openWindow", openWindow}};
  auto conference = currentConference();
  const BookingInfo empty;
  const BookingInfo& booking = conference ? conference->bookingInfo : empty;
  params["id"] = valueOrNull(booking.id);
  params["masterId"] = valueOrNull(booking.masterId);
  params["recurringId"] = valueOrNull(booking.recurrenceId);
  params["eventId"] = valueOrNull(booking.eventId);
  return params;
}

QCoro::Task<bool> ConfToolBarStateChangeNotifier::queryMeetingOrNoteDocInfo() {
  // Keeps the object alive across the awaits. Being alive is not the same as being in use, so the
  // coroutines here also test isDisposed() after an await before they touch the state or message
  // the host.
  const auto keep = shared_from_this();
  if (_checkRightBeforeOpenMeetingTemplateOrNote()) co_return true;
  auto conference = currentConference();
  std::optional<BookMeetingDocResponse> answer;
  if (conference) {
    // A meeting has its booking; a call gets a document in its admin's name,
    // as the meeting details name that admin.
    std::optional<User> admin;
    if (!conference->isMeeting) admin = co_await ZelkMeetingDetailLogic::getAdaminUser();
    // No conference, no booking service and no answer from it all leave the answer empty and share
    // the toast and the false result below.
    if (auto booking = ZelkMeetingModuleCenter::shared().read<ZelkBookMeetingService>())
      answer = co_await booking->getMeetingDocInfo(admin);
  }
  if (!answer) {
    // A bar disposed meanwhile says nothing more.
    if (!isDisposed()) ToastUtil::showToast(S().setting_server_exception());
    co_return false;
  }
  // Only the arrival of an answer counts; its contents are not examined here.
  co_return true;
}

// Two kinds of failure: a value that is no map gives nullopt, which the callers log as a null
// item, while an unusable key throws.
std::optional<Json> ConfToolBarStateChangeNotifier::textKeyedParams(
    const channels::EncodableValue& params) {
  const auto* map = params.getIf<channels::EncodableMap>();
  if (!map) return std::nullopt;
  // A key that cannot become text fails the command; the engine's report gets it.
  return textKeyedMap(*map, true);
}

void ConfToolBarStateChangeNotifier::openAInoteWindow() { engine::detach(openAINote(true, true)); }

QCoro::Task<void> ConfToolBarStateChangeNotifier::openNoteWindowAndLocate(
    channels::EncodableValue params) {
  const auto keep = shared_from_this();
  if (params.isNull()) {
    MeetingLog::error(kTag, MeetingContext::aigc, "openNoteWindowAndLocate params is null");
    co_return;
  }
  // Parsing the map into a model and writing it back with toJson() below means that only a
  // recognised item gets as far as openNoteAndLocate.
  const auto map = textKeyedParams(params);
  const AigcContentPtr item = map ? QeBMConfAIGCContentBase::getAigcItemByJson(*map) : nullptr;
  if (!item) {
    MeetingLog::error(kTag, MeetingContext::aigc, "openNoteWindowAndLocate item is null");
    co_return;
  }
  co_await openNoteAndLocate(item->toJson(), true);
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::openMeetingTemplateWindow() {
  const auto keep = shared_from_this();
  // The order matters: isDisposed() is evaluated after the query has resumed, so it also catches a
  // bar disposed during the wait.
  if (!co_await queryMeetingOrNoteDocInfo() || isDisposed()) co_return;
  co_await _openMeetingTemplate(true, true);
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::openMeetingTemplateWindowAndLocate(
    channels::EncodableValue params) {
  const auto keep = shared_from_this();
  if (params.isNull()) {
    MeetingLog::error(kTag, MeetingContext::aigc,
                      "openMeetingTemplateWindowAndLocate params is null");
    co_return;
  }
  const auto map = textKeyedParams(params);
  const AigcContentPtr item = map ? QeBMConfAIGCContentBase::getAigcItemByJson(*map) : nullptr;
  if (!item) {
    MeetingLog::error(kTag, MeetingContext::aigc,
                      "openMeetingTemplateWindowAndLocate item is null");
    co_return;
  }
  co_await openMeetingTemplateAndLocate(item->toJson(), true);
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::openMeetingTemplateAndLocate(Json item,
                                                                               bool openWindow) {
  const auto keep = shared_from_this();
  // Computed before the first await. An item without a descriptor does not stop the opening: the
  // host then gets a null aigcModel.
  Json place = locateDescriptor(item);
  if (!currentConference()) {
    MeetingLog::error(kTag, MeetingContext::aigc,
                      "openMeetingTemplateAndLocate currentConf is null");
    co_return;
  }
  const bool available = co_await queryMeetingOrNoteDocInfo();
  if (!available) {
    MeetingLog::error(kTag, MeetingContext::aigc,
                      "openMeetingTemplateAndLocate queryResult== false");
    co_return;
  }
  if (isDisposed()) co_return;
  // Only the panel inside the main window takes part in the selection; a separate window leaves
  // the members, notes and summary flags as they are.
  if (!openWindow) {
    if (selectMember_) setSelectMember(false);
    if (selectNote_) setSelectNote(false);
    setSelectSummary(true);
  }
  MeetingLog::waring(kTag, MeetingContext::aigc, "openMeetingTemplateAndLocate");
  Json params = documentParams(true, openWindow);
  params["aigcModel"] = std::move(place);
  sendToHost("conf_open_meeting_template_and_locate", std::move(params));
  ZelkAIGCReport::aigcDetailShowReport();
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::_noteAction() {
  const auto keep = shared_from_this();
  if (!co_await queryMeetingOrNoteDocInfo() || isDisposed()) co_return;
  // Read after the query, so the toggle acts on the selection as it is now and not as it was at
  // the click.
  const bool old = selectNote_;
  if (!old) {
    // Directly: the notes take the place of the other two.
    selectMember_ = false;
    selectSummary_ = false;
  }
  setSelectNote(!old);
  // openAINote awaits the document query again, which returns at once when the booking already has
  // both ids. Since it suspends, disposal is tested once more afterwards.
  co_await openAINote(selectNote_);
  if (isDisposed()) co_return;
  syncRightPanelStateToNative();
  // Closing the notes ends here; the reports below count openings.
  if (!selectNote_) co_return;
  ZelkMeetingCommonReport::reportAINote(1);
  if (joinMidWayTimer_) ZelkMeetingCommonReport::reportJoinMidWayToNote(1);
}

// The counterpart of _noteAction for the template: a toggle that clears the other two flags when
// it selects. It differs in reporting the closing as well as the opening.
QCoro::Task<void> ConfToolBarStateChangeNotifier::_summaryAction() {
  const auto keep = shared_from_this();
  if (!co_await queryMeetingOrNoteDocInfo() || isDisposed()) co_return;
  const bool old = selectSummary_;
  if (!old) {
    selectNote_ = false;
    selectMember_ = false;
  }
  setSelectSummary(!old);
  // _openMeetingTemplate does no document query of its own, so the one at the top of this method
  // is what ensures the document.
  co_await _openMeetingTemplate(selectSummary_);
  if (isDisposed()) co_return;
  syncRightPanelStateToNative();
  if (selectSummary_) {
    ZelkMeetingCommonReport::reportSideBarOpen(1);
    ZelkMeetingCommonReport::reportMeetingSummary(1);
  } else {
    ZelkMeetingCommonReport::reportSideBarClose(1);
    ZelkMeetingCommonReport::reportMeetingSummary(2);
  }
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::openAINote(bool show, bool openWindow) {
  const auto keep = shared_from_this();
  if (!co_await queryMeetingOrNoteDocInfo() || isDisposed()) co_return;
  // With show false only the notes are deselected; members and summary keep their state, so
  // closing the notes does not close another panel.
  if (!openWindow) {
    if (show) {
      setSelectSummary(false);
      setSelectMember(false);
    }
    setSelectNote(show);
  }
  sendToHost("conf_open_note", documentParams(show, openWindow));
  // Sent after the opening message and not when closing, so the host is told to open the notes
  // before it gets their join-midway data.
  if (show) sendToHost("conf_notify_note_joinmidway_change", joinMidWayNoteParams_);
}

// Only sends the message: the caller must have queried the document and set the selection
// beforehand.
QCoro::Task<void> ConfToolBarStateChangeNotifier::_openMeetingTemplate(bool show, bool openWindow) {
  sendToHost("conf_open_meeting_template", documentParams(show, openWindow));
  ZelkAIGCReport::aigcDetailShowReport();
  co_return;
}

// Always selects the template, where _summaryAction toggles it, so calling it with the panel
// already open keeps it open. Nothing happens while the summary button is hidden.
QCoro::Task<void> ConfToolBarStateChangeNotifier::openMeetingTemplate() {
  const auto keep = shared_from_this();
  if (!showSummaryBtn()) co_return;
  if (!co_await queryMeetingOrNoteDocInfo() || isDisposed()) co_return;
  setSelectMember(false);
  setSelectNote(false);
  setSelectSummary(true);
  // The red dot announces an edited document, which is about to be shown. It is cleared after the
  // query succeeded, so a failed opening leaves it on.
  setShowSummaryRedDot(false);
  co_await _openMeetingTemplate(true);
  co_await _notifyTimerChanged();
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::_notifyTimerChanged() {
  const auto keep = shared_from_this();
  co_await engine::delay(kTimerNotifyDelayMs);
  // The bar and the conference may both have changed during the delay, so they are looked up after
  // it and not before.
  if (isDisposed()) co_return;
  auto conference = currentConference();
  if (!conference) co_return;
  const TimerBeanPtr timer = conference->timerEntity.getFirstNotStartTimer();
  channels::EncodableMap params;
  // No timer, or one with status 30, sends only the action "set_timer". Another status sends
  // "detail" with the timer's id and opTimestamp, a missing value going out as an empty text or 0.
  if (!timer || timer->status == kTimerStatusEnded) {
    params.set(channels::EncodableValue("action"), channels::EncodableValue("set_timer"));
  } else {
    params.set(channels::EncodableValue("action"), channels::EncodableValue("detail"));
    params.set(channels::EncodableValue("opTimestamp"),
               channels::EncodableValue(timer->opTimestamp.value_or(0)));
    params.set(channels::EncodableValue("timerId"),
               channels::EncodableValue(timer->timerId.value_or("")));
  }
  ZelkMeetingChannel::sendToHostCommand("notify_fe_timer_change",
                                        channels::EncodableValue(std::move(params)));
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::openNoteAndLocate(std::optional<Json> item,
                                                                    bool openWindow) {
  const auto keep = shared_from_this();
  // Logged but not fatal: the notes still open, with a null aigcModel and so no place to scroll
  // to.
  if (!item) MeetingLog::error(kTag, MeetingContext::aigc, "openNoteAndLocate contentItem is null");
  Json place = item ? locateDescriptor(*item) : Json();
  if (!currentConference()) {
    MeetingLog::error(kTag, MeetingContext::aigc, "openNoteAndLocate currentConf is null");
    co_return;
  }
  const bool available = co_await queryMeetingOrNoteDocInfo();
  if (!available) {
    MeetingLog::error(kTag, MeetingContext::aigc, "openNoteAndLocate queryResult== false");
    co_return;
  }
  if (isDisposed()) co_return;
  if (!openWindow) {
    // The other panels are deselected before the notes are selected, and all of it happens before
    // the host is told to open them.
    setSelectSummary(false);
    setSelectMember(false);
    setSelectNote(true);
  }
  MeetingLog::waring(kTag, MeetingContext::aigc, "openNoteAndLocatee");
  Json params = documentParams(true, openWindow);
  params["aigcModel"] = std::move(place);
  sendToHost("conf_open_note_and_locate", std::move(params));
  sendToHost("conf_notify_note_joinmidway_change", joinMidWayNoteParams_);
}

QCoro::Task<void> ConfToolBarStateChangeNotifier::queryConfFileAndSummaryInfo() {
  const auto keep = shared_from_this();
  const auto answer = co_await ZelkMeetingDetailLogic::queryConfFileAndSummaryInfo();
  // Without an answer the red dot keeps its former state; an answer that lacks data or docEdited
  // counts as not edited and turns it off.
  if (!answer || isDisposed()) co_return;
  const bool edited = answer->data && answer->data->docEdited.value_or(false);
  setShowSummaryRedDot(edited);
  // openMeetingTemplate clears the dot again once it gets through. The dot set above therefore
  // lasts when the summary button is hidden or the document query fails.
  if (edited) co_await openMeetingTemplate();
}
