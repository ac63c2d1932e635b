// The feedback service's trace, questionnaire and report-notify handling.
#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/server_conference.h"
#include "app/meeting/model/report/feed_back_extensions.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_small_services.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "app/services/convert_utils.h"
#include "app/services/dynamics_manager.h"
#include "app/services/json_params.h"
#include "app/services/reachability.h"
#include "app/services/settings_util.h"
#include "app/services/toast_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kTag = ZelkMeetingFeedBackService::kTag;

void info(const std::string& text) { MeetingLog::info(kTag, MeetingContext::feedback, text); }
void error(const std::string& text) { MeetingLog::error(kTag, MeetingContext::feedback, text); }

// The uids 5 and 7 give "5,7", the form that uidsOf reads back; an empty list gives an empty text.
std::string joined(const std::vector<int64_t>& uids) {
  std::string out;
  for (size_t i = 0; i < uids.size(); ++i) out += (i ? "," : "") + std::to_string(uids[i]);
  return out;
}

// Comma-separated uids, each piece read as an integer; an empty text gives
// none, and a piece that is no integer fails the notify's handling.
std::vector<int64_t> uidsOf(const std::string& text) {
  std::vector<int64_t> out;
  if (text.empty()) return out;
  // For "5,7" the first round reads "5" and moves start to 2; the second finds no comma, reads "7"
  // to the end and returns.
  for (size_t start = 0;;) {
    const size_t end = text.find(',', start);
    out.push_back(parseInt(text.substr(start, end == std::string::npos ? end : end - start)));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

// Not waited for: a failed upload is the engine's uncaught error.
void upload(Json body, std::string message, std::optional<std::string> event = std::nullopt) {
  engine::detach(
      SettingsUtil::logUpload(QELogType::meetingFeedback, std::move(body), event, message));
}

}  // namespace

// These words go out in the report request, and _handleReportNotify compares incoming actions with
// the same ones, so both places must change together.
std::string reportActionText(ConferenceReportActionType type) {
  return type == ConferenceReportActionType::userTrace ? "user_trace" : "user_feedback";
}

// The timer's callback holds a plain pointer to this service, so a pending timer is cancelled with
// it.
ZelkMeetingFeedBackService::~ZelkMeetingFeedBackService() {
  if (throttleTimer_) engine::Scheduler::current().cancel(throttleTimer_);
}

void ZelkMeetingFeedBackService::registerListener(
    const std::shared_ptr<ZelkMeetingFeedbackServiceDelegate>& listener) {
  info("registerListener:" + std::to_string(reinterpret_cast<std::uintptr_t>(listener.get())));
  // Only a weak reference is kept, so registering does not prolong a listener's life; entries
  // whose listener is gone are dropped on the way. A listener registered twice is called twice,
  // and one unregisterListener removes both entries.
  listeners_.push_back(listener);
  std::erase_if(listeners_, [](const auto& weak) { return weak.expired(); });
}

void ZelkMeetingFeedBackService::unregisterListener(
    const ZelkMeetingFeedbackServiceDelegate* listener) {
  info("unregisterListener:" + std::to_string(reinterpret_cast<std::uintptr_t>(listener)));
  std::erase_if(listeners_, [&](const auto& weak) {
    auto alive = weak.lock();
    return !alive || alive.get() == listener;
  });
}

void ZelkMeetingFeedBackService::notifyOpenFeedbackPage(
    const std::shared_ptr<Conference>& conference) {
  // The walk goes over a copy, because a listener may register or unregister from its callback,
  // and that would change listeners_ under the loop.
  const auto snapshot = listeners_;
  for (const auto& weak : snapshot)
    if (auto listener = weak.lock()) listener->onOpenFeedbackPage(conference);
}

void ZelkMeetingFeedBackService::toFrontCommand(const std::string& command,
                                                const channels::EncodableValue& params) {
  if (command != "voip_feedback_report") return;
  engine::detach(conferenceFeedbackEvent(fromEncodable(params)));
}

// The coroutine takes the notify by value, as it may still run after the caller's reference has
// ended.
void ZelkMeetingFeedBackService::onReportNotify(const MultimediaReportNotify& notify) {
  engine::detach(_handleReportNotify(notify));
}

QCoro::Task<void> ZelkMeetingFeedBackService::conferenceFeedbackEvent(Json params) {
  auto task = _conferenceFeedbackEvent(std::move(params));
  co_await std::move(task);
}

QCoro::Task<void> ZelkMeetingFeedBackService::conferenceUserTraceEvent() {
  auto task = _conferenceUserTraceEvent();
  co_await std::move(task);
}

// Returns true when the current conference is encrypted, whichever button was pressed, and the
// caller then drops the trace. A host is offered a change of the encryption type, the others can
// only confirm.
QCoro::Task<bool> ZelkMeetingFeedBackService::_showEncryptAlert() {
  auto conference = currentConf();
  if (!conference || !conference->encrypt) co_return false;
  if (conference->selfIsHost()) {
    std::vector<std::string> buttons{S().common_cancel(), S().change_encrypt_type()};
    auto dialog = DialogUtils::showButtonNaiveDialog(std::move(buttons), "",
                                                     S().voip_reedback_encryptTip_caller());
    // The answer is the index into buttons: 0 is cancel, 1 asks the host to change the type.
    if (co_await std::move(dialog) == 1) sendMessageToHost("change_encrypt_type");
  } else {
    std::vector<std::string> buttons{S().common_confirm()};
    auto dialog = DialogUtils::showButtonNaiveDialog(std::move(buttons), "",
                                                     S().voip_reedback_encryptTip_callee());
    co_await std::move(dialog);
  }
  co_return true;
}

void ZelkMeetingFeedBackService::_openFeedbackPage(std::shared_ptr<Conference> conference) {
  if (!conference) {
    error("conf conf == null");
    return;
  }
  notifyOpenFeedbackPage(conference);
}

// Handles a trace started by this user: encryption alert, network check, fresh trace id, then the
// report to the others and the feedback page. The statistics call comes first, so attempts that
// the alert or a missing network stops are counted too.
QCoro::Task<void> ZelkMeetingFeedBackService::_conferenceUserTraceEvent() {
  auto conference = currentConf();
  ZelkMeetingCommonReport::reportFeedback(conference ? conference->mediaType : std::nullopt);
  auto alert = _showEncryptAlert();
  if (co_await std::move(alert)) co_return;
  auto network = Reachability::isNetworkOn();
  if (!co_await std::move(network)) {
    ToastUtil::showToast(S().network_error3());
    co_return;
  }
  // Read again, since the conference may have ended or been replaced while the dialog was open.
  // The refresh comes before the trace id is handed to the RTC engine, so the engine and the
  // report get the refreshed one.
  conference = currentConf();
  if (conference) {
    auto refresh = FeedBackExtensions::refreshCurrentTraceID(conference);
    co_await std::move(refresh);
  }
  auto feed = ZelkTeklSdkWrapper::instance().userFeedBackInfo(conference ? conference->traceId
                                                                         : std::nullopt);
  co_await std::move(feed);
  // Detached so that the page opens without waiting for the report's answer.
  engine::detach(_conferenceReport(ConferenceReportActionType::userTrace, [](bool) {}));
  _openFeedbackPage(conference);
}

// Handles a submitted questionnaire: its answers are uploaded first, and then, if the user agreed
// to an upload, the other members are asked for their part. A submission without a trace id is
// dropped.
QCoro::Task<void> ZelkMeetingFeedBackService::_conferenceFeedbackEvent(Json params) {
  auto network = Reachability::isNetworkOn();
  if (!co_await std::move(network)) {
    ToastUtil::showToast(S().network_error3());
    co_return;
  }
  // No parameters read as an empty map; values of another kind fail the submission.
  if (params.is_null()) params = Json::object();
  const std::string traceId = textOr(params, "trace_id", "");
  const bool uploadWanted = optBool(params, "upload").value_or(false);
  if (traceId.empty()) {
    info("traceID is isEmpty");
    co_return;
  }
  auto conference = currentConf();
  if (conference) {
    auto build = FeedBackExtensions::confFeedbackBodyWithQuestionnaireInfo(
        conference, params.is_object() ? params : Json::object());
    const Json body = co_await std::move(build);
    // A null body means there is nothing to upload, but the steps for the trace id below still
    // run.
    if (!body.is_null()) {
      upload(body, "FeedBackService", "voip_feedback");
    }
    info("会议反馈上报问卷 taskInfo:" + bounded_json::dump(body));
  }
  conference = currentConf();
  // The order of the conditions matters: addValidTraceID changes the conference, so it may run
  // only after the trace id has proved current and the upload is wanted. When a condition fails,
  // the trace id is given up at the end.
  if (conference && conference->traceId == traceId && uploadWanted &&
      FeedBackExtensions::addValidTraceID(*conference, traceId)) {
    auto report = _conferenceReport(ConferenceReportActionType::userFeedback, [](bool) {
      if (auto c = currentConf()) FeedBackExtensions::unvalidCurrentTraceID(*c);
    });
    co_await std::move(report);
    co_return;
  }
  if (conference) FeedBackExtensions::unvalidCurrentTraceID(*conference);
}

// Reports on behalf of a command text. Type 2 is a feedback report and needs the upload wish and a
// trace id that addValidTraceID accepts; any other type, and a missing one, which reads as 1,
// sends a trace report.
QCoro::Task<void> ZelkMeetingFeedBackService::conferenceTcpReport(std::string text) {
  // A text that is no JSON object, or values of another kind, fail the report.
  const Json json = parseObjectParams(text);
  const int64_t type = intOr(json, "type", 1);
  const bool uploadWanted = optBool(json, "upload").value_or(false);
  const std::string traceId = textOr(json, "traceId", "");
  if (type == 2) {
    auto conference = currentConf();
    if (uploadWanted && conference && FeedBackExtensions::addValidTraceID(*conference, traceId)) {
      auto report = _conferenceReport(ConferenceReportActionType::userFeedback, [](bool ok) {
        // Unlike after a questionnaire, the trace id is given up only when the report succeeded.
        if (auto c = currentConf(); ok && c) FeedBackExtensions::unvalidCurrentTraceID(*c);
      });
      co_await std::move(report);
    }
    co_return;
  }
  auto report = _conferenceReport(ConferenceReportActionType::userTrace, [](bool) {});
  co_await std::move(report);
}

// Sends the report request that asks other members for their part. The completion gets false
// without a conference, true when there is nobody to ask, and otherwise whether the answer's code
// is 200.
QCoro::Task<void> ZelkMeetingFeedBackService::_conferenceReport(
    ConferenceReportActionType action, std::function<void(bool)> completion) {
  auto conference = currentConf();
  if (!conference) {
    error("conferenceReport  currentConf == null");
    completion(false);
    co_return;
  }
  const std::string traceId = conference->traceId.value_or("");
  std::vector<int64_t> related;
  if (action == ConferenceReportActionType::userTrace) {
    // Looks at the first three speakers only; an empty slot or a uid of 0 is skipped and not made
    // up for by the fourth. The uids 5, 0, 7, 9 give 5 and 7.
    for (size_t i = 0; i < conference->speakerCache.size() && i < 3; ++i) {
      const auto& member = conference->speakerCache[i];
      if (member && member->uid) related.push_back(member->uid);
    }
    info("[feedback]top3 count = " + std::to_string(related.size()) +
         ", speakerArrayCache = " + joined(related));
    // The uids are recorded under the trace id because a later feedback report for the same id
    // asks for them in the branch below instead of reading the speakers anew.
    FeedBackExtensions::addTraceID(*conference, traceId, related);
  } else {
    related = FeedBackExtensions::relatedUidsWithTraceID(*conference, traceId);
  }
  if (related.empty()) {
    // Nobody to ask for their part: the report is complete as it stands.
    error("conferenceReport relatedUids null");
    completion(true);
    co_return;
  }
  info("发送会中反馈R包信令 relatedUids:" + joined(related));
  auto request = std::make_shared<ZelkMultimediaReportRequest>(
      reportActionText(action), std::to_string(conference->cid), joined(related), traceId);
  auto send = protocolProcessor().sendConferenceReport(request);
  const auto reply = co_await std::move(send);
  if (!reply) {
    error("sendConferenceReport response == null");
    co_return;
  }
  // An answer without a code reads as 0 and so counts as a failure.
  const int64_t code = reply->code.value_or(0);
  info("协议 response.code:" + std::to_string(code) +
       " success:" + (code == 200 ? "true" : "false"));
  completion(code == 200);
}

// Takes in a report that another member started. It goes on only for the current, ongoing
// conference, and only when the notify comes neither from this member nor from another client of
// the same user.
QCoro::Task<void> ZelkMeetingFeedBackService::_handleReportNotify(MultimediaReportNotify notify) {
  info(std::to_string(notify.cid));
  auto conference = currentConf();
  const auto& me = conference ? conference->currentMember() : nullptr;
  if (ConferenceUtil::notifyFromMyOtherClient(notify.uid, notify.plat) || !conference ||
      notify.cid != conference->cid || conference->clientStatus() != ConfClientStatus::onGoing ||
      (me && notify.uid == me->uid)) {
    error("来自自己的另一个端 忽略");
    co_return;
  }
  if (notify.scene == "live") {
    // The marks are taken on arrival: notifies of a burst that come in while
    // this one waits for its answers fall within its period.
    const bool trace = notify.action == "user_trace" && !liveTraceMark;
    const bool feedbackNotify = notify.action == "user_feedback" && !liveFeedbackMark;
    // Ends here for an unknown action and for a kind whose mark is still set.
    if (!trace && !feedbackNotify) co_return;
    // A reference to the member itself, so that the mark set here can be taken back in the handler
    // below. It has to be set before the first wait, or a second notify would slip through.
    bool& mark = trace ? liveTraceMark : liveFeedbackMark;
    mark = true;
    try {
      auto handle = _handleLiveReportNotify(notify, trace);
      co_await std::move(handle);
    } catch (...) {
      // Not handled after all: the next notify is taken.
      mark = false;
      // Passed on so that the failure still surfaces from the detached task.
      throw;
    }
    co_return;
  }
  if (notify.action == "user_trace") {
    auto feed = ZelkTeklSdkWrapper::instance().userFeedBackInfo(notify.traceid);
    co_await std::move(feed);
    const auto related = uidsOf(notify.relatedUids);
    // Read again after the wait, as the conference may have ended meanwhile; then nothing is
    // recorded or uploaded.
    if (auto c = currentConf()) {
      FeedBackExtensions::addTraceID(*c, notify.traceid, related);
      auto build = FeedBackExtensions::confFeedbackBodyWithQuestionnaireInfo(c, Json::object());
      Json body = co_await std::move(build);
      // A trace that was asked for is answered even when there is no body, with an empty object.
      if (body.is_null()) body = Json::object();
      upload(body, "Conference feedback ");
    }
  } else if (notify.action == "user_feedback") {
    // Only marks the trace id as valid; nothing is sent here. The recordings that carry it are
    // then kept and uploaded when the conference ends.
    if (auto c = currentConf()) FeedBackExtensions::addValidTraceID(*c, notify.traceid);
  }
}

QCoro::Task<void> ZelkMeetingFeedBackService::_handleLiveReportNotify(MultimediaReportNotify notify,
                                                                      bool trace) {
  int64_t interval = kLiveThrottleSeconds;
  // A failed lookup of the interval must not stop the report, so the error is logged and the
  // default stays.
  try {
    auto ask =
        dynamics_manager::getQecoreDynaConfig("live_host_passive_report/interval", "configInt64");
    const auto answer = co_await std::move(ask);
    // An integer may arrive in either width, and both are accepted; an answer of another kind
    // keeps the default.
    if (answer.is<int64_t>() || answer.is<int32_t>()) interval = answer.longValue();
  } catch (const std::exception& e) {
    error(std::string("发生错误: ") + e.what());
  }
  if (trace) {
    if (auto c = currentConf()) {
      auto refresh = FeedBackExtensions::refreshCurrentTraceID(c);
      co_await std::move(refresh);
      // A live trace is recorded with no related uids, so a feedback report for this id finds
      // nobody to ask from this entry.
      FeedBackExtensions::addTraceID(*c, notify.traceid, {});
    }
    co_return;
  }
  if (auto c = currentConf()) {
    auto build = FeedBackExtensions::confFeedbackBodyWithQuestionnaireInfo(c, Json::object());
    const Json body = co_await std::move(build);
    info("taskInfo = " + bounded_json::dump(body));
    upload(body, "[front] Conference feedback ");
  }
  // At most one timer is pending; a newer notify starts the period afresh.
  if (throttleTimer_) engine::Scheduler::current().cancel(throttleTimer_);
  std::weak_ptr<ZelkMeetingBaseService> weak = weak_from_this();
  throttleTimer_ = engine::Scheduler::current().singleShot(interval * 1000, [this, weak] {
    // The weak reference tells whether the service still lives before any member is touched. The
    // handle is then zeroed, so nobody later cancels a timer that has already fired.
    if (weak.expired()) return;
    throttleTimer_ = 0;
    liveFeedbackMark = false;
    liveTraceMark = false;
  });
}
