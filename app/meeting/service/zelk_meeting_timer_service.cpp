#include "app/meeting/service/zelk_meeting_timer_service.h"

#include <algorithm>

#include "app/l10n/s.h"
#include "app/meeting/channels/http/meeting_timer_http_channel.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/data/meeting_user_directory.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/service/conf_timer_state.h"
#include "app/meeting/service/zelk_book_meeting_service.h"
#include "app/meeting/service/zelk_meeting_module_center.h"
#include "app/meeting/service/zelk_meeting_toast_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr const char* kTimerTag = ZelkMeetingTimerService::kTag;

void cancelTimer(engine::TimerId& id) {
  if (id) engine::Scheduler::current().cancel(id);
  id = 0;
}

// A head of the reply or notify that was really sent.
bool carries(const BaseResponse& r, const char* key) {
  const std::string* v = r.responseHead ? r.responseHead->find(key) : nullptr;
  return v && !v->empty();
}

}  // namespace

ZelkMeetingTimerService::~ZelkMeetingTimerService() {
  cancelTimer(customTimerTicker);
  cancelTimer(templateTicker);
}

void ZelkMeetingTimerService::registerListener(
    const std::shared_ptr<ZelkMeetingTimerServiceDelegate>& listener) {
  listeners_.push_back(listener);
  std::erase_if(listeners_, [](const auto& w) { return w.expired(); });
}

void ZelkMeetingTimerService::unregisterListener(const ZelkMeetingTimerServiceDelegate* listener) {
  std::erase_if(listeners_, [listener](const auto& w) {
    auto l = w.lock();
    return !l || l.get() == listener;
  });
}

template <typename Fn>
void ZelkMeetingTimerService::notifyAll(Fn&& fn) {
  const auto walk = listeners_;
  for (const auto& w : walk)
    if (auto l = w.lock()) fn(*l);
}

// ---- the custom timer ------------------------------------------------------------------

QCoro::Task<void> ZelkMeetingTimerService::opConfTimer(TimerAction action,
                                                       std::optional<int64_t> expiry,
                                                       std::optional<bool> ringing) {
  const std::string name = wireValue(action);
  if (action == TimerAction::set && expiry.value_or(0) == 0) {
    MeetingLog::error(kTimerTag, MeetingContext::normal,
                      "opConfTimer action:" + name + " 参数错误 expiry is null");
    co_return;
  }
  auto conf = currentConf();
  if (!conf) co_return;
  auto request = BaseWrapperCommand::create<MultimediaTimerRequest>(
      action, std::to_string(conf->cid),
      expiry ? std::optional<std::string>(std::to_string(*expiry)) : std::nullopt, ringing);
  const int64_t start = engine::now();
  auto send = protocolProcessor().sendTimerRequest(request);
  const auto reply = co_await std::move(send);
  const int64_t end = engine::now();
  if (!reply) {
    MeetingLog::error(kTimerTag, MeetingContext::normal, "opConfTimer action:" + name + " failed ");
    co_return;
  }
  if (reply->code != 200) {
    MeetingLog::error(
        kTimerTag, MeetingContext::normal,
        "opConfTimer action:" + name + " ,code:" + std::to_string(reply->code.value_or(0)));
    co_return;
  }
  if (carries(*reply, "cost_time") && carries(*reply, "server_timestamp"))
    MeetingTimerHttpChannel::instance().setTimerGap(end - start, reply->costTime,
                                                    reply->serverTimestamp, end);
  _handleResponseAndNotify(CustomTimerEntity::fromResponse(*reply));
}

void ZelkMeetingTimerService::onTimerNotify(const MultimediaTimerNotify& notify) {
  auto conf = currentConf();
  // The operator's own client takes the state from its reply.
  if (!conf || notify.uid == MeetingUserDirectory::current().currentUid()) return;
  if (notify.cid != conf->cid) return;
  _showCustomTimerTip(notify);
  _handleResponseAndNotify(CustomTimerEntity::fromNotify(notify));
}

void ZelkMeetingTimerService::_showCustomTimerTip(const MultimediaTimerNotify& notify) {
  auto conf = currentConf();
  MemberPtr op = conf ? conf->getMemberById(notify.uid) : nullptr;
  const std::string name = op ? op->_getShowName() : "unkown";
  const S s;
  switch (notify.action) {
    case TimerAction::set:
    case TimerAction::resume:
      ZelkMeetingToastManager::show(s.meeting_template_timer_start_tips(name));
      break;
    case TimerAction::pause:
      ZelkMeetingToastManager::show(s.meeting_template_timer_pause_tips(name));
      break;
    case TimerAction::cancel:
      ZelkMeetingToastManager::show(s.meeting_template_timer_stop_tips(name));
      break;
    case TimerAction::query:
      break;
  }
}

void ZelkMeetingTimerService::_handleResponseAndNotify(const CustomTimerEntity& entity) {
  auto conf = currentConf();
  if (!conf) return;
  const auto& held = conf->customTimerEntity;
  if (!held.timerStatusSeq || !entity.timerStatusSeq ||
      *held.timerStatusSeq < *entity.timerStatusSeq)
    conf->customTimerEntity = entity;
  _notifyCustomTimerChange();
}

void ZelkMeetingTimerService::_notifyCustomTimerChange() {
  auto conf = currentConf();
  if (!conf) return;
  if (conf->customTimerEntity.running != true) {
    cancelTimer(customTimerTicker);
  } else if (!customTimerTicker) {
    customTimerTicker =
        engine::Scheduler::current().repeating(kTickMs, [this] { _customtimerPeriod(); });
  }
  notifyAll([](ZelkMeetingTimerServiceDelegate& l) { l.onCustomTimerChanged(); });
}

void ZelkMeetingTimerService::_customtimerPeriod() {
  auto conf = currentConf();
  if (!conf) return;
  const int64_t left = conf->customTimerEntity.calculateReserveTime(
      MeetingTimerHttpChannel::instance().getTimerServerTimestamp());
  notifyAll([left](ZelkMeetingTimerServiceDelegate& l) { l.onCustomTimerPeriod(left); });
}

// ---- the template timers -------------------------------------------------------------------

QCoro::Task<void> ZelkMeetingTimerService::initQueryTimerList() {
  MeetingLog::info(kTimerTag, MeetingContext::normal, "initQueryTimerList");
  auto conf = currentConf();
  if (!conf) co_return;
  if (conf->bookingInfo.eventId) {
    auto query = queryConfTimerList(*conf->bookingInfo.eventId);
    co_await std::move(query);
    co_return;
  }
  auto booking = ZelkMeetingModuleCenter::shared().read<ZelkBookMeetingService>();
  if (!booking) co_return;
  auto docs = booking->getMeetingDocInfo();
  const auto reply = co_await std::move(docs);
  if (reply && reply->data && reply->data->eventId && conf->bookingInfo.eventId) {
    auto query = queryConfTimerList(*conf->bookingInfo.eventId);
    co_await std::move(query);
  }
}

QCoro::Task<void> ZelkMeetingTimerService::queryConfTimerList(std::string eventId) {
  // A failure of the request or of reading its reply is the caller's.
  auto query = MeetingTimerHttpChannel::instance().queryConfTimerList(eventId);
  const std::optional<ZelkConfTimerListResponse> reply = co_await std::move(query);
  if (reply && reply->code == 200 && reply->data) {
    _processTimerList(*reply->data);
    co_return;
  }
  MeetingLog::info(kTimerTag, MeetingContext::normal, "queryConfTimerList http error");
}

void ZelkMeetingTimerService::_processTimerList(const TimerListData& list) {
  auto conf = currentConf();
  if (!conf) return;
  ConfTimerEntity& entity = conf->timerEntity;
  const int64_t held =
      entity.timerListData ? entity.timerListData->version.value_or(-1) : int64_t{-1};
  if (list.version && *list.version < held) {
    MeetingLog::info(
        kTimerTag, MeetingContext::normal,
        "_processTimerList current data is newest, current version:" + std::to_string(held));
    return;
  }
  entity.setTimerListBean(std::make_shared<TimerListData>(list));
  notifyTimerChange(entity);
}

void ZelkMeetingTimerService::notifyTimerChange(const ConfTimerEntity& entity) {
  TimerBeanPtr active = entity.getActiveTimer();
  if (active && active->status == 10) {
    activeTemplateTimer = active;
    if (!templateTicker)
      templateTicker = engine::Scheduler::current().repeating(kTickMs, [this] { timerPeriod(); });
  } else {
    cancelTimer(templateTicker);
    activeTemplateTimer.reset();
  }
  notifyAll([](ZelkMeetingTimerServiceDelegate& l) { l.onTemplateTimerChanged(); });
}

void ZelkMeetingTimerService::timerPeriod() {
  if (!activeTemplateTimer) return;
  const TimerBean active = *activeTemplateTimer;
  notifyAll([&active](ZelkMeetingTimerServiceDelegate& l) { l.onTemplateTimerPeriod(active); });
}

// ---- what the timer views share ------------------------------------------------------------

TimerState ConfTimerStateInfo::processTimerState(int64_t type, int64_t seconds) {
  if (type == 10 || type == 20) {
    state = seconds >= 60  ? TimerState::Running
            : seconds >= 0 ? TimerState::Ending
                           : TimerState::Overtime;
  } else if (type == 30) {
    state = TimerState::Stop;
  } else {
    state = TimerState::Undefine;
  }
  return state;
}

TimerNumState TimerMeetingTopicController::getTimerNumStateWith(TimerState state, int64_t seconds) {
  const int64_t total = std::min<int64_t>(seconds < 0 ? -seconds : seconds, 5999);
  const int64_t minutes = total / 60;
  const int64_t rest = total % 60;
  TimerNumState out;
  out.minuteTens = minutes >= 10 ? minutes / 10 : 0;
  out.minuteUnits = minutes % 10;
  out.secondTens = rest >= 10 ? rest / 10 : 0;
  out.secondUnits = rest % 10;
  switch (state) {
    case TimerState::Running:
      out.color = TimerColor::Green;
      break;
    case TimerState::Ending:
      out.color = TimerColor::Red;
      break;
    case TimerState::Overtime:
      out.color = TimerColor::Orange;
      break;
    case TimerState::Pause:
      out.color = TimerColor::Gray;
      break;
    case TimerState::Stop:
    case TimerState::Undefine:
      out.color = TimerColor::Default;
      break;
  }
  return out;
}

ConfTemplateTimerNixieTube ConfTemplateTimerNixieTube::of(const TimerNumState& num) {
  ConfTemplateTimerNixieTube tube;
  switch (num.color) {
    case TimerColor::Red:
      tube.color = NixieTubeColor::red;
      break;
    case TimerColor::Orange:
      tube.color = NixieTubeColor::orange;
      break;
    case TimerColor::Gray:
      tube.color = NixieTubeColor::gray;
      break;
    case TimerColor::Green:
    case TimerColor::Default:
      tube.color = NixieTubeColor::green;
      break;
  }
  tube.digits[0] = num.minuteTens;
  tube.digits[1] = num.minuteUnits;
  tube.digits[2] = num.secondTens;
  tube.digits[3] = num.secondUnits;
  return tube;
}

ConfTemplateTimer ConfTemplateTimer::create() {
  ConfTemplateTimer t;
  t.title = S().meeting_custom_timer();
  return t;
}
