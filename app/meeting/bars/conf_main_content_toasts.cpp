/*
 * Creates three notices as children of one area widget and keeps them centred, each at its own
 * height. The howling and hang-up notices are made once in the constructor, while followToolBar()
 * creates and deletes the feedback hint, first at construction and then on toolbar changes.
 * place() runs again when the area is resized or the hint is created.
 */
#include "app/meeting/bars/conf_main_content_toasts.h"

#include <QEvent>
#include <QWidget>

#include "app/meeting/bars/conf_hung_up_toast.h"
#include "app/meeting/extras/howling_suppressing/howling_toast_page.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/state/conf_engine_base.h"

namespace {

void centre(QWidget* toast, int top) {
  // feedback_ may be absent, and the QPointers turn null if the area deletes its children first.
  if (!toast || !toast->parentWidget()) return;
  toast->move((toast->parentWidget()->width() - toast->width()) / 2, top);
  toast->raise();
}

}  // namespace

ConfMainContentToasts::ConfMainContentToasts(QWidget* area, States states)
    : QObject(area), area_(area), states_(std::move(states)) {
  // Held weakly, so the callbacks do not keep the notifier alive; once it is gone the howling
  // notice reads as not shown.
  auto toolBar = std::weak_ptr(states_.toolBar);
  howling_ = new HowlingSuppressingToastPage(
      [toolBar] {
        auto shown = toolBar.lock();
        return shown && shown->showHowlingToast();
      },
      [toolBar] {
        if (auto shown = toolBar.lock()) shown->setShowHowlingToast(false);
      },
      area);
  hungUp_ = new ConfHungUpToast(states_.content, states_.toolBar, states_.members, area);
  // The listener captures this, so it first checks a token that the destructor resets before
  // anything else.
  states_.toolBar->addListener([alive = std::weak_ptr<bool>(alive_), this] {
    if (!alive.expired()) followToolBar();
  });
  area->installEventFilter(this);
  followToolBar();
  place();
  howling_->show();
  hungUp_->show();
}

ConfMainContentToasts::~ConfMainContentToasts() {
  alive_.reset();
  // data() is null if the area has already deleted the notice, and deleting null does nothing, so
  // either side may go first.
  delete feedback_.data();
  delete hungUp_.data();
  delete howling_.data();
}

HowlingSuppressingToastPage* ConfMainContentToasts::howling() const { return howling_; }
ConfHungUpToast* ConfMainContentToasts::hungUp() const { return hungUp_; }
ConfFeedbackToast* ConfMainContentToasts::feedback() const { return feedback_; }

bool ConfMainContentToasts::eventFilter(QObject* watched, QEvent* event) {
  if (watched == area_ && event->type() == QEvent::Resize) place();
  return QObject::eventFilter(watched, event);
}

void ConfMainContentToasts::followToolBar() {
  if (howling_) howling_->refresh();
  const Conference* conference = ConfEngineBase::_getCurrentConf();
  const bool interview = conference && conference->meetingSource == MeetingSource::interview;
  const bool bad = states_.toolBar->selfNetworkQuality().status == MemberNetworkStatus::bad;
  // The hint is made when the network turns bad, so its five seconds count
  // from then; it goes when the network recovers.
  if (interview && bad && !feedback_ && states_.title && area_) {
    feedback_ = new ConfFeedbackToast(states_.title, area_);
    place();
    feedback_->show();
  } else if (!(interview && bad) && feedback_) {
    // Deleting clears the QPointer, which lets the next bad spell create a new hint.
    delete feedback_.data();
  }
}

void ConfMainContentToasts::place() {
  centre(howling_, HowlingSuppressingToastPage::kTop);
  centre(feedback_, ConfFeedbackToast::kTop);
  // Centred last, so its raise() leaves it above the feedback hint, which has the same top.
  centre(hungUp_, ConfHungUpToast::kTop);
}
