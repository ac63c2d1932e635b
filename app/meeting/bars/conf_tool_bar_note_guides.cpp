// The guides over AI Notes: an AI insight that concerns the user, the "New"
// badge once the user has seen one, and what was said before the user
// joined. The button calls these as it is built and clicked.
#include <QPointer>
#include <QString>
#include <algorithm>
#include <optional>

#include "app/l10n/s.h"
#include "app/meeting/ai/conf_aigc/conf_guide_popup_ai_conclusion.h"
#include "app/meeting/bars/conf_guide_popup_join_mid_way.h"
#include "app/meeting/bars/conf_tool_bar.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/report/meeting_log.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/shell/controls/pointer_region.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// The "New" badge stands this far right of the button's left edge.
constexpr double kMiniGuideShift = 50;

// An absent text stays absent instead of turning into an empty string, so the join-midway popup
// can tell the two apart.
std::optional<QString> qtext(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return QString::fromStdString(*text);
}

}  // namespace

// Hands step to the scheduler with a delay of 0. The steps passed in here capture a bare this, so
// they depend on the check of alive_, the QPointer and the visibility made just before step runs.
// A step dropped by that check is not queued again.
void ConfToolBar::afterFrame(std::function<void()> step) {
  engine::Scheduler::current().singleShot(
      0, [alive = std::weak_ptr<bool>(alive_), self = QPointer<ConfToolBar>(this), step] {
        // Hidden meanwhile by the small or screen-share style: nothing moves.
        if (!alive.expired() && self && self->isVisible()) step();
      });
}

// Both halves are needed: the layout's list says that the button belongs in the bar now, the key
// says that a widget exists to point at. _showConfAISummaryGuideMini measures that widget without
// another check.
bool ConfToolBar::noteAnchorVisible() const {
  const auto& right = layout_.rightButtons;
  return std::find(right.begin(), right.end(), ConfButton::note) != right.end() &&
         noteKey_.currentWidget();
}

// Only a first filter. The step in _showAIInsightGuide tests the same two conditions again,
// because state_ can change before it runs.
void ConfToolBar::_showAllNoteGuide(const ConfAIInsightGuide& guide, bool sizeChange) {
  if (!state_->showNoteBtn() ||
      state_->confAIInsightGuide().type == ConfSubtitleType::confSubtitleTypeOther)
    return;
  _showAIInsightGuide(guide, sizeChange);
}

// Ends in one of three ways when the anchor is there: the open popup is kept and updated, an
// insight closed earlier is reduced to the badge, or a new popup is built. The guide is copied
// into the step, since the caller's reference may no longer be valid when it runs.
void ConfToolBar::_showAIInsightGuide(const ConfAIInsightGuide& shown, bool sizeChange) {
  afterFrame([this, guide = shown, sizeChange] {
    if (!state_->showNoteBtn() ||
        state_->confAIInsightGuide().type == ConfSubtitleType::confSubtitleTypeOther)
      return;
    if (!noteAnchorVisible()) {
      closeInsightGuide();
      resetNoteGuideType();
      return;
    }
    closeMidWayGuide();
    const bool closedBefore = state_->insightGuideClosed();
    // Only a change of size keeps the open popup. With sizeChange false the call may bring a new
    // type or text, so the popup is closed and built again from guide.
    if (insightGuide_ && insightGuide_->isShown() && !closedBefore && sizeChange) {
      insightGuide_->updatePost(noteKey_);
      return;
    }
    // This call queues a step of its own, so the badge comes later than this step and its anchor
    // is checked afresh. While the note is selected there is no badge either.
    if (closedBefore) {
      if (!state_->selectNote()) _showConfAISummaryGuideMini(sizeChange);
      return;
    }
    closeInsightGuide();
    MeetingLog::info(kTag, MeetingContext::ui, "now showAIInsightGuide");
    const auto state = state_;
    // Recording the closing in the state is what sends a later _showAIInsightGuide to the badge
    // instead of the full popup.
    auto close = [this, state] {
      state->setInsightGuideClosed();
      resetNoteGuideType();
      retire(std::move(insightGuide_));
    };
    // The item is read at the click, not when the popup was built. Without one nothing is opened,
    // but the popup still closes and both reports are still sent.
    auto view = [this, state] {
      state->setInsightGuideClosed();
      if (const auto& item = state->confAIInsightGuide().item)
        engine::detach(state->openNoteAndLocate(*item));
      closeInsightGuide();
      resetNoteGuideType();
      ZelkMeetingCommonReport::reportAIReportGuide();
      ZelkMeetingCommonReport::reportAINote(4);
    };
    insightGuide_ = std::make_unique<ConfGuidePopupAiConclusion>(
        this, close, guide.type, QString::fromStdString(guide.text.value_or("")), view);
    insightGuide_->show(std::nullopt, noteKey_);
  });
}

void ConfToolBar::_showConfAISummaryGuideMini(bool sizeChange) {
  afterFrame([this, sizeChange] {
    if (!noteAnchorVisible()) {
      closeSummaryMiniGuide();
      resetNoteGuideType();
      return;
    }
    if (summaryMiniGuide_ && summaryMiniGuide_->isShown() && sizeChange) {
      summaryMiniGuide_->updatePost(noteKey_, kMiniGuideShift);
      return;
    }
    closeSummaryMiniGuide();
    MeetingLog::info(kTag, MeetingContext::ui, "now _showConfAISummaryGuideMini");
    ConfGuidePopupOptions options;
    options.text = QString::fromStdString(S().conf_aigc_type_mini());
    options.arrowDirection = ArrowDirection::none;
    options.forceCloseButtonDismiss = true;
    options.anchorPadding = -22;
    summaryMiniGuide_ =
        std::make_unique<ConfGuidePopup>(this, ConfGuidePopupStyle::longText, std::move(options));
    // setLeft moves the left edge and leaves the right one, so the rectangle gets narrower: a
    // button from 100 to 180 gives 150 to 180.
    QRectF at = getWidgetRect(noteKey_.currentWidget());
    at.setLeft(at.left() + kMiniGuideShift);
    summaryMiniGuide_->show(at);
  });
}

// Needs pending data in the state. If the anchor is missing when the step runs, that data is
// dropped too, so a later call shows nothing until new data is set.
void ConfToolBar::_showMidWayGuide(bool sizeChange) {
  afterFrame([this, sizeChange] {
    if (!state_->showNoteBtn() || !state_->confJoinMidWayGuide()) return;
    if (!noteAnchorVisible()) {
      closeMidWayGuide();
      state_->setConfJoinMidWayGuide(std::nullopt);
      return;
    }
    closeInsightGuide();
    const ConfJoinMidWayGuide& guide = *state_->confJoinMidWayGuide();
    if (midWayGuide_ && midWayGuide_->isShown() && sizeChange) {
      midWayGuide_->updatePost(noteKey_);
      return;
    }
    closeMidWayGuide();
    const auto state = state_;
    auto close = [this, state] {
      state->resetConfJoinMidWayGuide();
      retire(std::move(midWayGuide_));
    };
    auto view = [this, state] {
      // The pending item has to be read before resetConfJoinMidWayGuide() below. It comes from the
      // state, not from the guide reference above, which belongs to the step and must not be
      // captured.
      if (const auto& pending = state->confJoinMidWayGuide(); pending && pending->item)
        engine::detach(state->openNoteAndLocate(*pending->item));
      closeMidWayGuide();
      state->resetConfJoinMidWayGuide();
      ZelkMeetingCommonReport::reportAINote(6);
      if (state->joinMidWayTimer() != 0) ZelkMeetingCommonReport::reportJoinMidWayToNote(3);
    };
    midWayGuide_ = std::make_unique<ConfGuidePopupJoinMidWay>(
        this, close, qtext(guide.topic), view, QString::fromStdString(guide.recentText),
        qtext(guide.userNames));
    midWayGuide_->show(std::nullopt, noteKey_);
  });
}

// Closes whichever of the three popups exist and drops the pending join-midway data, but does not
// itself call resetNoteGuideType().
void ConfToolBar::closeNoteGuidePopup() {
  closeInsightGuide();
  closeSummaryMiniGuide();
  closeMidWayGuide();
  state_->resetConfJoinMidWayGuide();
}

void ConfToolBar::resetNoteGuideType() { state_->resetConfAIInsightGuideType(); }

void ConfToolBar::closeInsightGuide() {
  if (insightGuide_) insightGuide_->dismiss(true);
  retire(std::move(insightGuide_));
}

void ConfToolBar::closeSummaryMiniGuide() {
  if (summaryMiniGuide_) summaryMiniGuide_->dismiss(true);
  retire(std::move(summaryMiniGuide_));
}

void ConfToolBar::closeMidWayGuide() {
  if (midWayGuide_) midWayGuide_->dismiss(true);
  retire(std::move(midWayGuide_));
}
