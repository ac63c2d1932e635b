/*
 * Feeds the title bar from the current conference. The model registers itself with five services;
 * most of their notifications make it read the conference again, compare the result with its
 * stored fields and notify the view where something differs. A repeating timer writes the elapsed
 * time while the conference is under way, and a second path turns the custom timer's remaining
 * time into digits and a mark. All of this works on one shared object: callbacks hold it weakly,
 * and dispose() stops the clock and the sounds before it leaves the services.
 */
#include "app/meeting/mainwindow/title/conf_title_bar_view_model.h"

#include <cstdio>

#include "app/l10n/s.h"
#include "app/meeting/channels/http/meeting_timer_http_channel.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/feature_usage_reports.h"
#include "app/meeting/model/report/feed_back_extensions.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/service/zelk_conference_service.h"
#include "app/meeting/service/zelk_meeting_audio_player.h"
#include "app/meeting/service/zelk_meeting_detail_logic.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

std::shared_ptr<ZelkMeetingTimerService> timerService() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingTimerService>();
}

std::shared_ptr<ZelkMeetingSmartRecordService> smartRecord() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingSmartRecordService>();
}

std::shared_ptr<ZelkMeetingFeedBackService> feedback() {
  return ZelkMeetingModuleCenter::shared().feedbackService();
}

std::shared_ptr<ZelkMeetingContentService> contentService() {
  return ZelkMeetingModuleCenter::shared().read<ZelkMeetingContentService>();
}

// The conference's own name wins; without one the title is built from the admin's shown name, and
// the wording depends on isMeeting. An unnamed call started by Ann gives "Ann started a call" in
// English. No admin, or an admin without a name, gives an empty title rather than a sentence with
// a gap in it.
std::string titleOf(const Conference& conference) {
  if (conference.confName && !conference.confName->empty()) return *conference.confName;
  const MemberPtr admin = conference.adminMember();
  if (!admin) return "";
  const std::string name = admin->_getShowName();
  if (name.empty()) return "";
  return conference.isMeeting ? S().xxx_initiated_meeting(name) : S().xxx_initiated_call(name);
}

}  // namespace

// A factory rather than a public constructor, because registering needs a shared pointer to the
// model and the timer and player callbacks use weak_from_this(), which yields nothing until a
// shared_ptr owns the object.
std::shared_ptr<ConfTitleBarViewModel> ConfTitleBarViewModel::create() {
  // The constructor is private, which rules out std::make_shared.
  std::shared_ptr<ConfTitleBarViewModel> self(new ConfTitleBarViewModel());
  if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
    service->registerListener(self);
  if (auto timers = timerService()) timers->registerListener(self);
  if (auto service = feedback()) service->registerListener(self);
  if (auto content = contentService()) content->registerListener(self);
  if (auto record = smartRecord()) record->registerListener(self);
  // Tells dispose() that there are registrations to undo, so they are undone once.
  self->registered_ = true;
  // No view can have added a listener yet, so the notifications sent while the fields are filled
  // here reach nobody; a view reads the fields after create() returns.
  self->_updateConferenceInfo();
  // Made afresh while a meeting runs (the page reopened): the clock goes on.
  self->onConferenceStateChanged();
  self->makeCountDownPlayer();
  self->setShowFeedbackToast(true);
  return self;
}

// Cancels the clock for a model that goes away without dispose(). The scheduler's callback holds
// the model weakly, so it would otherwise keep firing with nothing to update.
ConfTitleBarViewModel::~ConfTitleBarViewModel() { stopDurationTimer(); }

// Starts the sequence from its first sound. The rest is driven by the player: each finished sound
// calls onCountDownComplete(), which starts the next one.
void ConfTitleBarViewModel::playTimerCountDownAudio() {
  if (isDisposed() || !templateTimer_.ringing) return;
  countDownCounter = 0;
  playCountDownOnce();
}

void ConfTitleBarViewModel::makeCountDownPlayer() {
  auto& factory = ringBackendFactory();
  // An installed factory takes precedence over the Qt player.
  countDownPlayer_ = factory ? factory() : makeQtRingPlayerBackend();
  // The model owns the player and the player owns this callback. A shared pointer captured here
  // would close the circle and keep both alive.
  std::weak_ptr<ConfTitleBarViewModel> weak = weak_from_this();
  countDownPlayer_->complete = [weak](const std::string&) {
    if (auto self = weak.lock()) self->onCountDownComplete();
  };
}

void ConfTitleBarViewModel::playCountDownOnce() {
  // None once disposed.
  if (!countDownPlayer_) return;
  // Counter values 0 to 4 play the second tick and 5 plays the ding, six sounds in all.
  countDownPlayer_->play(countDownCounter == 5 ? "assets/mt/mt_countdown_ding.wav"
                                               : "assets/mt/mt_countdown_second.wav",
                         1.0);
}

// Runs at the end of each sound. After the first one the counter goes from 0 to 1 and the tick
// plays again; after the ding it goes from 5 to 6, which ends the sequence and sets it back to 0.
void ConfTitleBarViewModel::onCountDownComplete() {
  if (isDisposed()) return;
  if (++countDownCounter > 5) {
    countDownCounter = 0;
    return;
  }
  playCountDownOnce();
}

// May be called more than once: a second call finds no timer, no player and registered_ already
// false, and goes straight on to the base class.
void ConfTitleBarViewModel::dispose() {
  stopDurationTimer();
  if (countDownPlayer_) {
    // The player is stopped before it is released, and from then on playCountDownOnce() finds no
    // player and returns.
    countDownPlayer_->stop();
    countDownPlayer_.reset();
  }
  if (registered_) {
    // Cleared before the unregistering, so a nested call would not repeat it.
    registered_ = false;
    if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
      service->unregisterListener(this);
    if (auto service = feedback()) service->unregisterListener(this);
    if (auto timers = timerService()) timers->unregisterListener(this);
    if (auto content = contentService()) content->unregisterListener(this);
    if (auto record = smartRecord()) record->unregisterListener(this);
  }
  ZelkMeetingBaseViewModel::dispose();
}

// The running conference, or null when there is no service, no conference or just a placeholder.
// The pointer is borrowed from the service's currentConf, so the methods here ask for it again
// each time instead of storing it.
Conference* ConfTitleBarViewModel::conference() const {
  auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull();
  Conference* conference = service ? service->currentConf.get() : nullptr;
  return conference && !conference->isPlaceholderConf ? conference : nullptr;
}

// Reads the four values afresh, whichever notification came in, so one method serves them all.
// Without a conference they become unlocked, speaker view, no gallery and an empty title.
void ConfTitleBarViewModel::_updateConferenceInfo() {
  const Conference* c = conference();
  const bool locked = c && c->locked;
  const ZelkVideoDisplayMode mode = c ? c->videoLayoutMode : ZelkVideoDisplayMode::speaker;
  const bool gallery = c && c->shareData.shareType == ZelkMeetingShareType::none;
  const std::string title = c ? titleOf(*c) : std::string();
  // confTitle starts without a value, and that differs even from an empty string, so the first
  // call always counts as a change.
  const bool changed = locked != isLocked || mode != videoDisplayMode || gallery != galleryEnable ||
                       confTitle != title;
  isLocked = locked;
  videoDisplayMode = mode;
  galleryEnable = gallery;
  confTitle = title;
  // Sent after all four fields are written, so a listener never sees a mix of old and new values.
  if (changed) notifyListeners();
}

// Updates the gallery choice alone, by the same rule as _updateConferenceInfo(), and leaves title,
// lock and mode as they are.
void ConfTitleBarViewModel::refreshGalleryEnable() {
  const Conference* c = conference();
  const bool gallery = c && c->shareData.shareType == ZelkMeetingShareType::none;
  if (gallery == galleryEnable) return;
  galleryEnable = gallery;
  notifyListeners();
}

// Splits whole seconds into fields. For 3,725,000 ms the total is 3725 s: 1 hour, then 125 s left
// over give 2 minutes, and 5 seconds remain, so the text is "01:02:05".
std::string ConfTitleBarViewModel::formatDuration(int64_t ms) {
  // Parts of a second are dropped, so 999 ms still reads "00:00".
  const int64_t total = ms > 0 ? ms / 1000 : 0;
  const int64_t hours = total / 3600;
  const int64_t minutes = total % 3600 / 60;
  const int64_t seconds = total % 60;
  // Two digits are a minimum width, so 100 hours print three. The largest int64_t span has 13 hour
  // digits, which still fits with the minutes, the seconds and the terminator.
  char text[32];
  if (hours > 0) {
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(hours),
                  static_cast<long long>(minutes), static_cast<long long>(seconds));
  } else {
    std::snprintf(text, sizeof text, "%02lld:%02lld", static_cast<long long>(minutes),
                  static_cast<long long>(seconds));
  }
  return text;
}

// Any status other than onGoing stops the clock, but durationTitle keeps its last text. A repeated
// onGoing starts the timer anew, so the next tick comes a full second after that notification.
void ConfTitleBarViewModel::onConferenceStateChanged() {
  const Conference* c = conference();
  if (c && c->clientStatus() == ConfClientStatus::onGoing) {
    startDurationTimer();
  } else {
    stopDurationTimer();
  }
}

void ConfTitleBarViewModel::onConferencePreEnded(Conference&) {
  if (onPreEnded) onPreEnded();
}

void ConfTitleBarViewModel::onConferenceVideoDisplayModeChanged() { _updateConferenceInfo(); }

void ConfTitleBarViewModel::onConferenceInfoDidChanged() { _updateConferenceInfo(); }

void ConfTitleBarViewModel::onConferenceLockConfChanged() { _updateConferenceInfo(); }

// The uid is not used; the recording mark is read from the conference. A change of the mark and a
// change of the title in the same call notify separately.
void ConfTitleBarViewModel::onSmartRecordStatusChanged(std::optional<int64_t>) {
  const Conference* c = conference();
  const bool recording = c && c->smartRecord.isRecording;
  if (recording != recordState) {
    recordState = recording;
    notifyListeners();
  }
  _updateConferenceInfo();
}

void ConfTitleBarViewModel::startDurationTimer() {
  if (isDisposed()) return;
  // Cancels a clock that is already running; otherwise a second onGoing would leave two timers
  // ticking, one of them with its id lost.
  stopDurationTimer();
  std::weak_ptr<ConfTitleBarViewModel> weak = weak_from_this();
  durationTimer_ = engine::Scheduler::current().repeating(kDurationTickMs, [weak] {
    if (auto self = weak.lock()) self->tick();
  });
}

// An id of 0 means that no timer runs, which is also what durationTimerRunning() tests.
void ConfTitleBarViewModel::stopDurationTimer() {
  if (!durationTimer_) return;
  engine::Scheduler::current().cancel(durationTimer_);
  durationTimer_ = 0;
}

// The time is read from the conference instead of being counted up here, so a late tick does not
// make the later texts wrong. Without a conference the old text stays.
void ConfTitleBarViewModel::tick() {
  const Conference* c = conference();
  if (!c) return;
  durationTitle = formatDuration(c->getCallDuration());
  notifyListeners();
}

// ---- share and record marks, template timer ---------------------------------------------

void ConfTitleBarViewModel::setTemplateTimer(ConfTemplateTimer timer) {
  // onCustomTimerPeriod() builds a new record for every period, mostly with the same mark; this
  // comparison keeps those from rebuilding the view.
  const bool same = timer.title == templateTimer_.title && timer.flag == templateTimer_.flag &&
                    timer.idle == templateTimer_.idle &&
                    timer.flagShown == templateTimer_.flagShown;
  if (same) return;
  templateTimer_ = std::move(timer);
  notifyListeners();
}

void ConfTitleBarViewModel::setNixieTube(const ConfTemplateTimerNixieTube& tube) {
  if (tube == nixieTube_) return;
  nixieTube_ = tube;
  notifyListeners();
}

void ConfTitleBarViewModel::setConfSharing(bool sharing) {
  if (sharing == confSharing_) return;
  confSharing_ = sharing;
  notifyListeners();
}

void ConfTitleBarViewModel::refreshShareState() {
  refreshGalleryEnable();
  const Conference* c = conference();
  // The two branches differ in type, so the expression makes a temporary MemberPtr; binding it to
  // a const reference keeps it alive to the end of the method.
  const MemberPtr& sharer = c ? c->shareData.shareMember : nullptr;
  setConfSharing(sharer && sharer->sharing);
}

// The service takes milliseconds: 5 minutes are sent as 300000. The request is detached, so the
// caller neither waits for it nor learns its outcome.
void ConfTitleBarViewModel::startCustomTimer(int64_t minutes, bool ringing) {
  MeetingTimerReport::reportNewSetTimer();
  if (auto timers = timerService())
    engine::detach(timers->opConfTimer(TimerAction::set, minutes * 60000, ringing));
}

std::string ConfTitleBarViewModel::timerOperatorName(const Conference& conference) {
  const auto& uid = conference.customTimerEntity.opUserId;
  if (!uid) return "";
  // The operator may no longer be among the members, hence the null check below.
  const MemberPtr member = conference.getMemberById(*uid);
  return member ? member->displayName : "";
}

void ConfTitleBarViewModel::onCustomTimerChanged() {
  if (isDisposed()) return;
  const Conference* c = conference();
  if (c) {
    // The bar is told before the expiry is looked at, so it also hears of a timer that has been
    // removed.
    if (auto& bar = ConfEngineStateUtil::instance().deskTopBar)
      bar->onTimerChanged(c->customTimerEntity, timerOperatorName(*c));
  }
  // A missing expiry and an expiry of 0 both mean that no timer is set.
  const int64_t expiry = c ? c->customTimerEntity.expiry.value_or(0) : 0;
  if (c && expiry != 0) {
    // A timer that is set takes the same path as a period, so digits and mark appear at once
    // instead of with the next period.
    onCustomTimerPeriod(c->customTimerEntity.calculateReserveTime(
        MeetingTimerHttpChannel::instance().getTimerServerTimestamp()));
    return;
  }
  // No timer: the mark goes back to idle and the digits are cleared.
  ConfTemplateTimer idle = ConfTemplateTimer::create();
  idle.idle = true;
  setTemplateTimer(std::move(idle));
  setNixieTube({});
}

// Turns the remaining milliseconds into digits and a mark. The bar is served first, and just when
// the current member is the one sharing, compared by uid.
void ConfTitleBarViewModel::onCustomTimerPeriod(int64_t remaining) {
  if (isDisposed()) return;
  const Conference* c = conference();
  if (c) {
    const MemberPtr& sharer = c->shareData.shareMember;
    const MemberPtr& self = c->currentMember();
    auto& bar = ConfEngineStateUtil::instance().deskTopBar;
    if (bar && sharer && self && sharer->uid == self->uid)
      bar->onTimerPeriod(c->customTimerEntity, remaining, timerOperatorName(*c));
  }
  // A period can arrive when no timer is set; the digits and the mark then stay as they are.
  if (!c || c->customTimerEntity.expiry.value_or(0) == 0) return;
  const CustomTimerEntity& timer = c->customTimerEntity;
  // Floor division: -500 ms left is already a second over time.
  int64_t seconds = remaining / 1000;
  // Integer division rounds towards zero, so -500 gives 0 and has to be lowered to -1, while -1000
  // divides evenly and stays -1.
  if (remaining % 1000 != 0 && remaining < 0) --seconds;
  // An unset running flag differs from true as well, so it counts as paused.
  const bool paused = timer.running != true;
  const int64_t kind = paused ? 20 : 10;
  // The state is processed for a paused timer too, but the digits then use Pause in place of the
  // result.
  const TimerState state = timerState.processTimerState(kind, seconds);
  const TimerNumState num = TimerMeetingTopicController::getTimerNumStateWith(
      paused ? TimerState::Pause : state, seconds);
  setNixieTube(ConfTemplateTimerNixieTube::of(num));

  ConfTemplateTimer record;
  record.title = "";
  record.idle = false;
  // The order matters: a pause hides every other mark, and negative seconds must be caught before
  // the last branch, which would take them. 60 s gives countdown, 59 gives lessOneMinute, 5 and 0
  // give lessFiveSecond, and -1 gives timeout.
  if (paused)
    record.flag = ConfTimerFlag::pause;
  else if (seconds < 0)
    record.flag = ConfTimerFlag::timeout;
  else if (seconds > 59)
    record.flag = ConfTimerFlag::countdown;
  else if (seconds > 5)
    record.flag = ConfTimerFlag::lessOneMinute;
  else
    record.flag = ConfTimerFlag::lessFiveSecond;
  record.flagShown = record.flag != ConfTimerFlag::unknown;
  record.ringing = timer.ringing.value_or(false);
  setTemplateTimer(std::move(record));
}

void ConfTitleBarViewModel::showTimerPage() {
  MeetingTimerReport::reportNewShowPanel("2");
  if (timerPageCallback) timerPageCallback();
}

// Does not set videoDisplayMode itself; the field is read back from the conference in
// _updateConferenceInfo().
void ConfTitleBarViewModel::changeConfLayoutMode(ZelkVideoDisplayMode mode) {
  if (auto service = ZelkMeetingModuleCenter::shared().conferenceServiceOrNull())
    service->changeDisplayMode(mode, "manual");
  if (mode == ZelkVideoDisplayMode::speaker) ZelkMeetingCommonReport::reportSpeakerClick();
  if (mode == ZelkVideoDisplayMode::gallery) ZelkMeetingCommonReport::reportGalleryClick();
}

// ---- feedback -----------------------------------------------------------------------------

void ConfTitleBarViewModel::setShowFeedbackToast(bool show) {
  if (show == showFeedbackToast_) return;
  showFeedbackToast_ = show;
  notifyListeners();
}

bool ConfTitleBarViewModel::isAnonymous() const {
  return MeetingUserDirectory::current().currentUser().isAnonymous.value_or(false);
}

QCoro::Task<std::optional<MeetingDetailEntity>> ConfTitleBarViewModel::getMeetingDetailEntity() {
  co_return co_await ZelkMeetingDetailLogic::getMeetingDetailEntity();
}

void ConfTitleBarViewModel::openFeedbackPage() {
  LogUtil::info(kTag, "openFeedbackPage");
  // Detached, so the click report below does not wait for the trace.
  if (auto service = feedback()) engine::detach(service->conferenceUserTraceEvent());
  ZelkMeetingCommonReport::reportFeedback(MediaType::video);
}

void ConfTitleBarViewModel::onOpenFeedbackPage(std::shared_ptr<Conference> conference) {
  // The hint goes at once, before the slower work of collecting the data.
  setShowFeedbackToast(false);
  // The conference is a parameter and not a capture: parameters live in the coroutine's own frame,
  // while captures would be gone with the lambda object at the first suspension. The model is not
  // used inside, so disposing of it does not disturb the sending.
  engine::detach([](std::shared_ptr<Conference> conference) -> QCoro::Task<void> {
    // Taken before the first co_await, so it describes the conference as it was when the page was
    // asked for.
    const Json info = conference->toFeedbackJson();
    auto build =
        FeedBackExtensions::confFeedbackBodyWithQuestionnaireInfo(conference, Json::object());
    Json body = co_await std::move(build);
    Json params = Json::object();
    params["feedback_info"] = info;
    params["task_info"] = std::move(body);
    co_await DesktopChannelManager::instance().sendMessage("feedback", std::move(params));
  }(std::move(conference)));
}
