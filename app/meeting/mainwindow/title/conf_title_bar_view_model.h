#pragma once
// The state of the main meeting window's title bar, in the main meeting
// engine: the title, the lock mark, the speaker/gallery choice and the
// elapsed time of the running meeting. It follows the conference service
// and the smart-record service; the view rebuilds on every notification.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/meeting/model/data/meeting_detail_entity.h"
#include "app/meeting/model/data/meeting_enums.h"
#include "app/meeting/service/conf_timer_state.h"
#include "app/meeting/service/zelk_conference_service_delegate.h"
#include "app/meeting/service/zelk_meeting_base_view_model.h"
#include "app/meeting/service/zelk_meeting_content_service.h"
#include "app/meeting/service/zelk_meeting_small_services.h"
#include "app/meeting/service/zelk_meeting_smart_record_service.h"
#include "app/meeting/service/zelk_meeting_timer_service.h"
#include "platform/engine/scheduler.h"

class RingPlayerBackend;

MEETING_ENUM(ConfTitleItemType, title, time, lock, record, share, timer, videoMode, feedback);

class ConfTitleBarViewModel : public ZelkMeetingBaseViewModel,
                              public ZelkConferenceServiceDelegate,
                              public ZelkMeetingContentServiceDelegate,
                              public ZelkMeetingFeedbackServiceDelegate,
                              public ZelkMeetingSmartRecordServiceDelegate,
                              public ZelkMeetingTimerServiceDelegate,
                              public std::enable_shared_from_this<ConfTitleBarViewModel> {
 public:
  static constexpr char kTag[] = "ConfTitleBar";
  static constexpr int64_t kDurationTickMs = 1000;

  // Made and registered with the conference and smart-record services; fills
  // its fields from the current conference, and runs the clock when that
  // conference is already under way.
  static std::shared_ptr<ConfTitleBarViewModel> create();
  ~ConfTitleBarViewModel() override;
  void dispose() override;
  std::string runtimeType() const override { return "ConfTitleBarViewModel"; }

  // ---- fields --------------------------------------------------------------------------
  std::optional<std::string> confTitle;
  std::string durationTitle = "00:00";
  bool isLocked = false;
  ZelkVideoDisplayMode videoDisplayMode = ZelkVideoDisplayMode::speaker;
  bool galleryEnable = true;
  // Set by the title-bar view; run when the conference is about to end.
  std::function<void()> onPreEnded;

  bool recordState = false;
  ConfTimerStateInfo timerState;
  const ConfTemplateTimer& templateTimer() const { return templateTimer_; }
  // Replaces and notifies unless title, flag, idle and flag-shown marks are
  // all equal.
  void setTemplateTimer(ConfTemplateTimer timer);
  const ConfTemplateTimerNixieTube& nixieTube() const { return nixieTube_; }
  void setNixieTube(const ConfTemplateTimerNixieTube& tube);
  bool confSharing() const { return confSharing_; }
  void setConfSharing(bool sharing);

  bool durationTimerRunning() const { return durationTimer_ != 0; }

  // Set once the model is made, so the feedback hint shows once per window;
  // the hint and the feedback page clear it. Notifies only on a change.
  bool showFeedbackToast() const { return showFeedbackToast_; }
  void setShowFeedbackToast(bool show);
  // The current user joined anonymously; false when unknown.
  bool isAnonymous() const;
  // The booked meeting behind the conference, for the detail page and for
  // sharing it; none when there is none (the detail logic tells the user why).
  QCoro::Task<std::optional<MeetingDetailEntity>> getMeetingDetailEntity();

  // ---- operations ------------------------------------------------------------------------
  void _updateConferenceInfo();
  // The gallery may be chosen only while nothing is shared.
  void refreshGalleryEnable();
  // "mm:ss", or "hh:mm:ss" from one hour on; a negative span counts as 0.
  static std::string formatDuration(int64_t ms);
  // The gallery state, then the share mark from the live share member.
  void refreshShareState();
  // With ringing on: the second tick five times, then the ding once.
  void playTimerCountDownAudio();
  int64_t countDownCounter = 0;
  // Set by the title-bar view: opens the timer pop-up at its button.
  std::function<void()> timerPageCallback;
  void showTimerPage();
  // The user's choice of speaker or gallery view.
  void changeConfLayoutMode(ZelkVideoDisplayMode mode);
  // Asks for a timer of `minutes` minutes.
  void startCustomTimer(int64_t minutes, bool ringing);

  // The feedback button: the feedback service records the trace, then
  // tells its listeners to open the page.
  void openFeedbackPage();

  // ---- timer-service listener -----------------------------------------------------------
  // Both also hand the timer to the screen-share bar, which forwards it only
  // while the window shares a screen; the periods only while the user shares.
  void onCustomTimerChanged() override;
  void onCustomTimerPeriod(int64_t remaining) override;

  // ---- conference-service listener --------------------------------------------------------
  void onConferenceStateChanged() override;
  void onConferencePreEnded(Conference& conference) override;
  void onConferenceVideoDisplayModeChanged() override;
  // The window state passes every conference-information change on to the
  // title bar; hearing it first-hand gives the same order of updates.
  void onConferenceInfoDidChanged() override;
  // A lock notify changes no other information: the mark follows it at once.
  void onConferenceLockConfChanged() override;

  // ---- smart-record listener ------------------------------------------------------------
  void onSmartRecordStatusChanged(std::optional<int64_t> uid) override;

  // ---- feedback-service listener ---------------------------------------------------------
  // Hands the conference's feedback data and the questionnaire body to the
  // host, which opens the page.
  void onOpenFeedbackPage(std::shared_ptr<Conference> conference) override;

 private:
  ConfTitleBarViewModel() = default;
  Conference* conference() const;
  void startDurationTimer();
  void stopDurationTimer();
  void tick();

  ConfTemplateTimer templateTimer_ = ConfTemplateTimer::create();
  ConfTemplateTimerNixieTube nixieTube_;
  bool confSharing_ = false;
  bool showFeedbackToast_ = false;
  // "" without an operator or when the operator is not in the conference.
  static std::string timerOperatorName(const Conference& conference);
  // The count-down player, made once at construction.
  void makeCountDownPlayer();
  void playCountDownOnce();
  void onCountDownComplete();
  // Made with the model, listening for the end of each sound; none once
  // disposed.
  std::unique_ptr<RingPlayerBackend> countDownPlayer_;
  engine::TimerId durationTimer_ = 0;
  bool registered_ = false;
};
