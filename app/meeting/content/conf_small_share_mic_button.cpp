/*
 * Keeps a small microphone button in step with the toolbar notifier and the current member's
 * speaking flag. Listeners on both lead to follow(), which folds the microphone state, the fault
 * and the speaking flag into one key and calls build() only when that key changes. build() reads
 * the same inputs again and replaces the inner button as a whole, never altering one in place. A
 * click goes the other way, into the notifier, whose next change then comes back through follow().
 */
#include "app/meeting/content/conf_small_share_mic_button.h"

#include <QPointer>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_small_window_tool_bar.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/shell/controls/native_lottie.h"

namespace {

const QString kToolbar = QStringLiteral("images/meeting/toolbar/");

MemberPtr currentMember() {
  Conference* conference = ConfEngineBase::_getCurrentConf();
  return conference ? conference->currentMember() : nullptr;
}

}  // namespace

ConfSmallShareMicButton::ConfSmallShareMicButton(
    std::shared_ptr<ConfToolBarStateChangeNotifier> toolBar, QWidget* parent)
    : QWidget(parent), toolBar_(std::move(toolBar)) {
  setObjectName(QStringLiteral("ConfSmallShareMicButton"));
  setFixedSize(20, 20);
  if (toolBar_)
    toolBar_->addListener([alive = std::weak_ptr<bool>(alive_),
                           view = QPointer<ConfSmallShareMicButton>(this)] {
      if (!alive.expired() && view) view->follow();
    });
  // key_ starts at -1, so this first call builds a button even with no notifier and no member.
  follow();
}

ConfSmallShareMicButton::~ConfSmallShareMicButton() = default;

void ConfSmallShareMicButton::follow() {
  const MemberPtr self = currentMember();
  // The listener is added when the current member differs from the one last watched, not on each
  // call. It only leads back here, where the current member is looked up afresh.
  if (self && self.get() != watched_) {
    watched_ = self.get();
    // The member's holder keeps its listeners: this one checks the button
    // is still there.
    self->isSpeaking.addListener([alive = std::weak_ptr<bool>(alive_),
                                  view = QPointer<ConfSmallShareMicButton>(this)](const bool&) {
      if (!alive.expired() && view) view->follow();
    });
  }
  const MicState mic = toolBar_ ? toolBar_->micState() : MicState::off;
  const bool error = toolBar_ && toolBar_->showMicError();
  const bool speaking = self && self->isSpeaking.value();
  // The factor 4 leaves the two low bits for fault and speaking, so no two states share a key: a
  // microphone value of 1 with a fault and no speech gives 4 + 2 = 6.
  const int key = static_cast<int>(mic) * 4 + (error ? 2 : 0) + (speaking ? 1 : 0);
  if (key == key_) return;
  key_ = key;
  build();
}

void ConfSmallShareMicButton::build() {
  const MicState mic = toolBar_ ? toolBar_->micState() : MicState::off;
  const bool error = toolBar_ && toolBar_->showMicError();
  const MemberPtr self = currentMember();
  const bool off = mic == MicState::off;
  // A fault overrides the on and off images and stops the animation, but the tooltip still follows
  // the microphone state.
  if (error) {
    images_ = QStringList(3, kToolbar + "videoconf_share_mic_error.svg");
  } else {
    const QString base = kToolbar + (off ? "videoconf_share_mic_off_" : "videoconf_share_mic_on_");
    images_ = {base + "n.svg", base + "h.svg", base + "d.svg"};
  }
  tooltip_ = QString::fromStdString(off ? S().conf_small_wnd_share_bar_mic_unmute_tips()
                                        : S().conf_small_wnd_share_bar_mic_mute_tips());
  animated_ = !error && !off && self && self->isSpeaking.value();
  std::vector<ConfButtonLayer> layers;
  if (animated_)
    layers.push_back([](QWidget* parent) -> QWidget* {
      return TextureLottie{kToolbar + "videoconf_share_mic_animation.json", 20, 20}.createState(
          parent);
    });
  if (button_) {
    // Hidden at once, since deleteLater() leaves the old button in place until the event loop
    // runs.
    button_->hide();
    // A click may be what rebuilds the button.
    button_->deleteLater();
  }
  button_ = new ConfSmallWindowToolBarButtonV2(
      [bar = std::weak_ptr(toolBar_)](QRectF) {
        ZelkMeetingCommonReport::reportShareSmallMicInfo();
        if (auto shown = bar.lock()) shown->onButtonClick(ConfButton::microphone);
      },
      images_[0], images_[1], images_[2], tooltip_, std::move(layers), this);
  button_->show();
}
