// The guides that point at the microphone, share, code-test and camera buttons:
// when each shows, follows its button and closes.
#include <QHideEvent>

#include "app/meeting/ai/conf_aigc/conf_guide_popup_ai_conclusion.h"
#include "app/meeting/bars/conf_guide_noise_reduction.h"
#include "app/meeting/bars/conf_guide_popup_join_mid_way.h"
#include "app/meeting/bars/conf_start_lum_share_guide.h"
#include "app/l10n/s.h"
#include "app/meeting/bars/conf_tool_bar.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

// Empties the caller's member at once but destroys the guide in a later scheduler turn. Guides are
// often retired from their own callbacks, and destroying one there would free the function that is
// still running. The shared pointer makes the lambda copyable. Derived guides arrive as base
// pointers, so ConfGuidePopup needs a virtual destructor. An empty pointer is ignored, so callers
// need not test first.
void ConfToolBar::retire(std::unique_ptr<ConfGuidePopup> guide) {
  if (!guide) return;
  std::shared_ptr<ConfGuidePopup> gone(std::move(guide));
  engine::Scheduler::current().singleShot(0, [gone] {});
}

// Each branch attaches the key before it starts a guide, because the guides are anchored to that
// key. The guide tasks are detached: they may wait for an answer or a delay, and building the
// button does not wait for them. Passing false means a first offer, which leaves a noise reduction
// or share guide already on screen where it is.
void ConfToolBar::buttonBuilt(ConfButton button, QWidget* view) {
  if (button == ConfButton::microphone) {
    micKey_.attach(view);
    engine::detach(_showNoiseReductionGuide(false));
  } else if (button == ConfButton::share) {
    shareKey_.attach(view);
    engine::detach(_showStartLumshareGuide(false));
  } else if (button == ConfButton::coding) {
    codingKey_.attach(view);
    engine::detach(_showCodeReviewGuidePopup());
  } else if (button == ConfButton::camera) {
    cameraKey_.attach(view);
    _showInterviewCameraGuideEvent();
  } else if (button == ConfButton::aigc) {
    aigcKey_.attach(view);
  } else if (button == ConfButton::record) {
    recordKey_.attach(view);
  } else if (button == ConfButton::chat) {
    chatKey_.attach(view);
  } else if (button == ConfButton::summary) {
    summaryKey_.attach(view);
  } else if (button == ConfButton::more) {
    moreKey_.attach(view);
  } else if (button == ConfButton::note) {
    noteKey_.attach(view);
    // A bar hidden by the small or screen-share style shows them once it is back.
    if (isVisible() &&
        state_->confAIInsightGuide().type != ConfSubtitleType::confSubtitleTypeOther)
      _showAllNoteGuide(state_->confAIInsightGuide(), sizeRebuild_);
    if (isVisible() && state_->confJoinMidWayGuide()) _showMidWayGuide(sizeRebuild_);
    // The notes are open and nothing new came since they were opened.
    if (state_->selectNote() && !state_->noteGuidePending()) {
      closeNoteGuidePopup();
      resetNoteGuideType();
    }
  }
}

void ConfToolBar::_showInterviewCameraGuideEvent() {
  Conference* current = ConfEngineBase::_getCurrentConf();
  MeetingLog::info(kTag, MeetingContext::ui,
                   "InterviewMeetingGuide 读取当前面试会议CID: " +
                       (current ? current->bookingInfo.invitationId.value_or("") : std::string()));
  const MemberPtr self = current ? current->currentMember() : nullptr;
  // Without a conference or a current member, or for someone who is not an interviewer, the plain
  // guide is offered right away. An interviewer gets it when the conference calls the callback set
  // below, with the text for an order.
  if (!current || !self || !current->isInterviewerForConfMember(*self)) {
    engine::detach(_showInterviewCameraGuidePopup(false));
    return;
  }
  // The conference outlives the bar: the callback finds out whether it still stands.
  current->showInterviewCameraGuide = [alive = std::weak_ptr<bool>(alive_), bar = QPointer(this)] {
    if (!alive.expired() && bar) engine::detach(bar->_showInterviewCameraGuidePopup(true));
  };
}

// forOrder picks the text and whether there is a close button. Two calls may wait out the delay
// side by side; the later one closes the guide of the earlier before it shows its own, so one
// guide remains.
QCoro::Task<void> ConfToolBar::_showInterviewCameraGuidePopup(bool forOrder) {
  const std::weak_ptr<bool> alive = alive_;
  const Conference* current = ConfEngineBase::_getCurrentConf();
  // With no current conference the meeting counts as an interview, so the guide is not held back
  // by this test.
  const bool interview = !current || current->meetingSource == MeetingSource::interview;
  if (inWaitingRoom() || state_->interviewCameraGuideShown() || !interview || state_->cameraState())
    co_return;
  // A guide already on screen is moved, not made again. The move waits for a later turn, when the
  // rebuilt camera button can be measured, and checks again that both bar and guide still exist.
  if (interviewCameraGuide_ && interviewCameraGuide_->isShown()) {
    engine::Scheduler::current().singleShot(0, [alive, this] {
      if (!alive.expired() && interviewCameraGuide_) interviewCameraGuide_->updatePost(cameraKey_);
    });
    co_return;
  }
  co_await engine::delay(kGuideDelayMs);
  // After a wait the bar may be gone, so the token is tested before a member is touched.
  if (alive.expired()) co_return;
  closeInterviewCameraGuide();
  // The bar may have been hidden, or the camera button removed, during the delay, and then there
  // is nothing to point at.
  if (!isVisible() || !cameraKey_.currentWidget()) co_return;
  ConfGuidePopupOptions options;
  options.text = QString::fromStdString(forOrder ? S().conf_interview_camera_guide_for_order()
                                                 : S().conf_interview_camera_guide());
  options.showClose = forOrder;
  options.forceCloseButtonDismiss = forOrder;
  options.dismissTime = 5;
  const auto state = state_;
  // The guide owns this callback and the callback ends the guide, hence retire() and not a plain
  // reset. The flag set here stops the next call at the top of this function.
  options.dismissCallback = [this, state] {
    state->setInterviewCameraGuideShown();
    retire(std::move(interviewCameraGuide_));
  };
  interviewCameraGuide_ = std::make_unique<ConfGuidePopup>(this, ConfGuidePopupStyle::longText,
                                                           std::move(options));
  interviewCameraGuide_->show(std::nullopt, cameraKey_);
}

// With sizeChange false a visible guide stays untouched; with true it takes the bar's new size and
// moves to the microphone button. The local copy of the state keeps it alive for the awaited call
// should the bar go meanwhile.
QCoro::Task<void> ConfToolBar::_showNoiseReductionGuide(bool sizeChange) {
  const std::weak_ptr<bool> alive = alive_;
  const auto state = state_;
  if (!co_await state->getNRGuideNeedShow()) co_return;
  co_await engine::delay(kGuideDelayMs);
  // Hidden by the small or screen-share style meanwhile, the bar is gone.
  if (alive.expired() || hiddenByStyle_) co_return;
  if (!noiseReductionGuide_ || !noiseReductionGuide_->isShown()) {
    retire(std::move(noiseReductionGuide_));
    noiseReductionGuide_ = std::make_unique<ConfGuideNoiseReduction>(
        this, [this] { _closeNRGuidePop(); },
        [this] {
          _reportNoiseReductionClick();
          _openSetingPannel();
          // Set up from the guide, it counts as shown as well.
          _closeNRGuidePop();
        });
    noiseReductionGuide_->show(std::nullopt, micKey_);
  } else if (sizeChange) {
    noiseReductionGuide_->updateParentSize(this);
    noiseReductionGuide_->updatePost(micKey_);
  }
}

// Both callbacks of the noise reduction guide end here, so this runs inside the guide itself.
// dismiss() comes before retire() because retire() leaves the member empty.
void ConfToolBar::_closeNRGuidePop() {
  engine::detach(state_->updateNRShowedTimestamp());
  if (noiseReductionGuide_) noiseReductionGuide_->dismiss(true);
  retire(std::move(noiseReductionGuide_));
  state_->markRedutionGuideShowedForA();
}

void ConfToolBar::_reportNoiseReductionClick() {
  if (const Conference* current = ConfEngineBase::_getCurrentConf())
    ZelkMeetingCommonReport::reportNoiseReductionGuideClick(current->cid);
}

void ConfToolBar::_openSetingPannel() {
  const Conference* current = ConfEngineBase::_getCurrentConf();
  ConfEngineVideoSetting::openSettingWithTab(
      EConfSettingTab::audio,
      current ? current->toJson() : nlohmann::ordered_json::object());
}

QCoro::Task<void> ConfToolBar::_showStartLumshareGuide(bool sizeChange) {
  // Read before the first wait, while the bar is certain to exist, so this function needs no copy
  // of the state.
  if (!state_->startLumshareGuide()) co_return;
  const std::weak_ptr<bool> alive = alive_;
  co_await engine::delay(kGuideDelayMs);
  if (alive.expired() || hiddenByStyle_) co_return;
  // Offered while the holder offers it: a guide the user closed comes again
  // with the share button's next build.
  if (!lumShareGuide_ || !lumShareGuide_->isShown()) {
    retire(std::move(lumShareGuide_));
    lumShareGuide_ = std::make_unique<ConfStartLumShareGuide>(
        this, window_.mainContent ? window_.mainContent() : nullptr);
    lumShareGuide_->show(std::nullopt, shareKey_);
  } else if (sizeChange) {
    lumShareGuide_->updateParentSize(this);
    lumShareGuide_->updatePost(shareKey_);
  }
}

QCoro::Task<void> ConfToolBar::_showCodeReviewGuidePopup() {
  const std::weak_ptr<bool> alive = alive_;
  const auto state = state_;
  const bool wanted = co_await ConfToolBarStateChangeNotifier::getCodeReviewGuideNeedShow();
  if (alive.expired() || hiddenByStyle_) co_return;
  const Conference* current = ConfEngineBase::_getCurrentConf();
  const bool interview = !current || current->meetingSource == MeetingSource::interview;
  const bool shown = codeReviewGuide_ && codeReviewGuide_->isShown();
  // The stored answer may be older than a close made in this session, so the flag in the state is
  // asked as well. If the guide is no longer wanted, one still on screen is taken down.
  if (!wanted || state->codeReviewGuideClosed() || !interview) {
    if (shown) codeReviewGuide_->dismiss();
    co_return;
  }
  if (shown) {
    // The buttons take their final places at the end of this frame.
    engine::Scheduler::current().singleShot(0, [alive, this] {
      if (!alive.expired() && codeReviewGuide_) codeReviewGuide_->updatePost(codingKey_);
    });
    co_return;
  }
  retire(std::move(codeReviewGuide_));
  ConfGuidePopupOptions options;
  options.text = QString::fromStdString(S().conf_assetment_guide_tips());
  options.showClose = true;
  options.forceCloseButtonDismiss = true;
  options.closeCallback = [this, state] {
    // The flag takes effect at once, while the stored setting is written by a detached task. A
    // rebuild in between would still be told that the guide is wanted, and the flag stops it.
    state->setCodeReviewGuideClosed();
    engine::detach(ConfToolBarStateChangeNotifier::updateCodeReviewGuideNeedShow());
    retire(std::move(codeReviewGuide_));
  };
  codeReviewGuide_ = std::make_unique<ConfGuidePopup>(this, ConfGuidePopupStyle::longText,
                                                      std::move(options));
  codeReviewGuide_->show(std::nullopt, codingKey_);
}

void ConfToolBar::showUnmuteHint() {
  // The hint makes sense for a microphone that is off; other states, and the waiting room, get
  // none.
  if (inWaitingRoom() || state_->micState() != MicState::off) return;
  // Over an open device menu the hint would cover its entries.
  const std::string& page = DesktopChannelManager::instance().lastShownFloatPage;
  if (page == "conf_audio_menu" || page == "conf_camera_menu") return;
  // A repeated call replaces the hint, so two of them do not lie on top of each other.
  closeUnmuteHint();
  ConfGuidePopupOptions options;
  options.text = QString::fromStdString(S().conf_guide_toolbar_unmute());
  options.padding = QMargins(8, 0, 8, 0);
  unmuteHintGuide_ =
      std::make_unique<ConfGuidePopup>(this, ConfGuidePopupStyle::shortText, std::move(options));
  unmuteHintGuide_->popupHeight = 28;
  unmuteHintGuide_->arrowWidth = 12;
  unmuteHintGuide_->arrowHeight = 5;
  unmuteHintGuide_->show(std::nullopt, micKey_);
}

void ConfToolBar::closeCodeReviewGuide() {
  if (codeReviewGuide_) codeReviewGuide_->dismiss(true);
  // Does nothing when the member is already empty, for instance after a callback has retired the
  // guide.
  retire(std::move(codeReviewGuide_));
}

void ConfToolBar::closeInterviewCameraGuide() {
  if (interviewCameraGuide_) interviewCameraGuide_->dismiss(true);
  retire(std::move(interviewCameraGuide_));
}

void ConfToolBar::closeUnmuteHint() {
  if (unmuteHintGuide_) unmuteHintGuide_->dismiss(true);
  retire(std::move(unmuteHintGuide_));
}

void ConfToolBar::_showAIGCGuidePopup() {
  closeAIGCHoverGuide();
  ConfGuidePopupOptions options;
  options.text = QString::fromStdString(S().conf_aigc_hover());
  options.arrowDirection = ArrowDirection::none;
  options.forceCloseButtonDismiss = true;
  options.anchorPadding = -18;
  aigcHoverGuide_ =
      std::make_unique<ConfGuidePopup>(this, ConfGuidePopupStyle::longText, std::move(options));
  // The pointer stays on the button underneath.
  aigcHoverGuide_->show(std::nullopt, aigcKey_, true);
}

void ConfToolBar::closeAIGCHoverGuide() {
  if (aigcHoverGuide_) aigcHoverGuide_->dismiss(true);
  retire(std::move(aigcHoverGuide_));
}

void ConfToolBar::_dismissGuidePop() {
  // The list holds plain pointers taken before the first dismiss(). A guide whose callback retires
  // it during the loop is destroyed in a later turn, so the pointers stay valid until the loop
  // ends. The members are emptied in a second pass.
  for (ConfGuidePopup* guide :
       {static_cast<ConfGuidePopup*>(noiseReductionGuide_.get()),
        static_cast<ConfGuidePopup*>(lumShareGuide_.get()), codeReviewGuide_.get(),
        interviewCameraGuide_.get(), static_cast<ConfGuidePopup*>(insightGuide_.get()),
        summaryMiniGuide_.get(), static_cast<ConfGuidePopup*>(midWayGuide_.get())})
    if (guide) guide->dismiss(true);
  retire(std::move(interviewCameraGuide_));
  retire(std::move(insightGuide_));
  retire(std::move(summaryMiniGuide_));
  retire(std::move(midWayGuide_));
  retire(std::move(noiseReductionGuide_));
  retire(std::move(lumShareGuide_));
  retire(std::move(codeReviewGuide_));
}

// Moves guides that are on screen and opens no closed one. The code-test and camera guides are not
// handled here; they are moved when buttonBuilt() runs for their buttons.
void ConfToolBar::_showGuideWithSizeChange() {
  // The small and screen-share styles hide the bar and draw bars of their own.
  if (!isVisible()) return;
  if (noiseReductionGuide_ && noiseReductionGuide_->isShown())
    engine::detach(_showNoiseReductionGuide(true));
  if (lumShareGuide_ && lumShareGuide_->isShown()) engine::detach(_showStartLumshareGuide(true));
  // Both note guides go through the same function, so one call serves whichever of them is open.
  if ((insightGuide_ && insightGuide_->isShown()) ||
      (summaryMiniGuide_ && summaryMiniGuide_->isShown()))
    _showAllNoteGuide(state_->confAIInsightGuide(), true);
  if (midWayGuide_ && midWayGuide_->isShown() && state_->confJoinMidWayGuide())
    _showMidWayGuide(true);
}

void ConfToolBar::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  // The window left its normal style; a minimised window keeps its guides.
  if (event->spontaneous() || hiddenByStyle_) return;
  // Outside its window's normal style the bar is gone: what its end does
  // is done, and done again by its start when it is back.
  hiddenByStyle_ = true;
  menuClickSubscription_.cancel();
  _dismissGuidePop();
  stopHowling();
  // howlingSuppressing() leaves this set once a conference is done, and a bar that comes back has
  // to listen again.
  howlingBusy_ = false;
  state_->resetConfJoinMidWayGuide();
}

void ConfToolBar::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Back in the normal style the bar starts again and is built anew, its
  // guides with it.
  if (event->spontaneous() || !hiddenByStyle_) return;
  // Cleared before the restart, because the howling and guide tasks started below test it after
  // their waits and would give up if it were still set.
  hiddenByStyle_ = false;
  startHowling();
  subscribeMenuClicks();
  rebuild();
}
