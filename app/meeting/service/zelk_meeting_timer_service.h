#pragma once
// The meeting timers of the main meeting engine: the shared countdown any
// participant may set, pause, resume or cancel with the "timer" command
// (counted down once a second against the service's clock), and the
// template timers of a booked meeting's agenda, fetched over HTTP and
// followed second by second while one runs.
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/meeting/model/data/conf_timer_entity.h"
#include "app/meeting/model/data/conference_parts.h"
#include "app/meeting/service/zelk_meeting_base_service.h"

class ZelkMeetingTimerServiceDelegate {
 public:
  virtual ~ZelkMeetingTimerServiceDelegate() = default;
  virtual void onCustomTimerChanged() {}
  // Ms left of the running custom timer.
  virtual void onCustomTimerPeriod(int64_t /*remaining*/) {}
  virtual void onTemplateTimerChanged() {}
  virtual void onTemplateTimerPeriod(const TimerBean& /*active*/) {}
};

class ZelkMeetingTimerService : public ZelkMeetingBaseService {
 public:
  static constexpr char kTag[] = "TimerService";
  static constexpr int64_t kTickMs = 1000;

  ~ZelkMeetingTimerService() override;

  // ---- the custom timer ------------------------------------------------------------
  QCoro::Task<void> opConfTimer(TimerAction action, std::optional<int64_t> expiry = std::nullopt,
                                std::optional<bool> ringing = std::nullopt);
  void onTimerNotify(const MultimediaTimerNotify& notify) override;
  void _showCustomTimerTip(const MultimediaTimerNotify& notify);
  // Takes a state newer than the held one, then tells the listeners.
  void _handleResponseAndNotify(const CustomTimerEntity& entity);
  void _notifyCustomTimerChange();
  void _customtimerPeriod();

  // ---- the template timers -----------------------------------------------------------
  QCoro::Task<void> initQueryTimerList();
  QCoro::Task<void> queryConfTimerList(std::string eventId);
  void _processTimerList(const TimerListData& list);
  void notifyTimerChange(const ConfTimerEntity& entity);
  void timerPeriod();
  void onStatusNotify(const MultimediaStatusNotify&) override {}

  void registerListener(const std::shared_ptr<ZelkMeetingTimerServiceDelegate>& listener);
  void unregisterListener(const ZelkMeetingTimerServiceDelegate* listener);

  engine::TimerId customTimerTicker = 0;
  engine::TimerId templateTicker = 0;
  TimerBeanPtr activeTemplateTimer;

 private:
  template <typename Fn>
  void notifyAll(Fn&& fn);
  std::vector<std::weak_ptr<ZelkMeetingTimerServiceDelegate>> listeners_;
};
