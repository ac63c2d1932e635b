/*
 * Forwards calls between the window state, the tool bar and the main content through two adapters.
 * Each call locks its weak target just for its own run: with the target gone, a request does
 * nothing and a question is answered false. Two answers do not depend on the held targets: the
 * howling record and the chat window's state are read from elsewhere. Opening the meeting template
 * and refreshing the window's size limits are detached, so their callers go on before that work is
 * finished.
 */
#include "app/meeting/mainwindow/window/conf_main_window_seams.h"

#include "app/meeting/extras/howling_suppressing/howling_state.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_main_content_state_change_notifier.h"
#include "app/meeting/mainwindow/window/conf_window_state_change_notifier.h"
#include "platform/engine/uncaught_errors.h"

// ---- the tool bar for the window state ------------------------------------------------

QCoro::Task<bool> ConfWindowToolBarAdapter::hangupAction(bool showTips) {
  auto bar = bar_.lock();
  if (!bar) co_return false;
  // The local `bar` lives in the coroutine's frame and so keeps the tool bar alive across the
  // await. The awaited result is what gets compared: anything but `ended` gives false.
  auto hangup = bar->hangupAction(showTips);
  co_return co_await std::move(hangup) == ConfHangupResult::ended;
}

QCoro::Task<void> ConfWindowToolBarAdapter::leaveConference() {
  // Nothing is awaited here, so the task is finished as soon as the tool bar's call returns.
  if (auto bar = bar_.lock()) bar->leaveConference();
  co_return;
}

bool ConfWindowToolBarAdapter::isMemberButtonSelected() const {
  auto bar = bar_.lock();
  return bar && bar->selectMember();
}

void ConfWindowToolBarAdapter::pressMemberButton() {
  if (auto bar = bar_.lock()) bar->onButtonClick(ConfButton::member);
}

void ConfWindowToolBarAdapter::syncRightPanelToNative() {
  if (auto bar = bar_.lock()) bar->syncRightPanelStateToNative();
}

bool ConfWindowToolBarAdapter::showRightPanel() const {
  auto bar = bar_.lock();
  return bar && bar->showRightPanel();
}

void ConfWindowToolBarAdapter::onConferenceInfoChanged() {
  if (auto bar = bar_.lock()) bar->notifyConfInfoDidChanged();
}

void ConfWindowToolBarAdapter::onBookingInfoChanged() {
  if (auto bar = bar_.lock()) bar->refreshToolbarAsBookInfoChanged();
}

void ConfWindowToolBarAdapter::refreshLumShareGuide() {
  if (auto bar = bar_.lock()) bar->refreshStartLumShareGuide();
}

void ConfWindowToolBarAdapter::openMeetingTemplate() {
  auto bar = bar_.lock();
  if (!bar) return;
  // The tool bar is passed as a parameter, not captured: parameters move into the coroutine's
  // frame, while captures would die with the temporary lambda at the end of this statement, before
  // the coroutine resumes.
  engine::detach([](std::shared_ptr<ConfToolBarStateChangeNotifier> bar) -> QCoro::Task<void> {
    co_await bar->openMeetingTemplate();
    // The strong pointer keeps the object in memory but does not stop it from being disposed
    // during the await, hence the check.
    if (!bar->isDisposed()) bar->syncRightPanelStateToNative();
  }(std::move(bar)));
}

void ConfWindowToolBarAdapter::setupWaitingRoomDevices() {
  if (auto bar = bar_.lock()) bar->initMediaDeviceStateForWaitingRoom();
}

void ConfWindowToolBarAdapter::takeDialogInUse() {
  // Passes false, so the tool bar's front-dialog flag is lowered.
  if (auto bar = bar_.lock()) bar->setUsingFrontDialog(false);
}

void ConfWindowToolBarAdapter::closeAllGuides() {
  auto bar = bar_.lock();
  // closeAllGuides is a callback that may be unset, so it is tested before it is called.
  if (bar && bar->closeAllGuides) bar->closeAllGuides();
}

// ---- the window state and main content for the tool bar -------------------------------

void ConfToolBarWindowPeerAdapter::showNoMicNotice(const std::string& source) {
  if (auto content = content_.lock()) content->notifyNoMicException(source);
}

void ConfToolBarWindowPeerAdapter::updateInterviewSpace(bool show, int64_t reason) {
  if (auto content = content_.lock()) content->updateInterviewSpaceStatus(show, reason);
}

void ConfToolBarWindowPeerAdapter::updateCodeAssetment(bool show, int64_t reason) {
  if (auto content = content_.lock()) content->updateCodeAssetmentStatus(show, reason);
}

bool ConfToolBarWindowPeerAdapter::interviewSpaceShown() const {
  auto content = content_.lock();
  return content && content->interviewSpaceInfo.show;
}

bool ConfToolBarWindowPeerAdapter::idleShouldCancel() const {
  auto content = content_.lock();
  return content && content->idleShouldCancel();
}

bool ConfToolBarWindowPeerAdapter::codeAssessmentShown() const {
  auto content = content_.lock();
  return content && content->codeAssessmentInfo.show;
}

// This and styleIsSmall() match one style exactly; both are false for the other styles as well as
// for a window that is gone.
bool ConfToolBarWindowPeerAdapter::styleIsScreenShare() const {
  auto window = window_.lock();
  return window && window->style() == ConfMainWndStyle::screenShare;
}

bool ConfToolBarWindowPeerAdapter::styleIsSmall() const {
  auto window = window_.lock();
  return window && window->style() == ConfMainWndStyle::small;
}

void ConfToolBarWindowPeerAdapter::resizeWindowSize() {
  // Runs as a queued layout task, which leaves the small and screen-share styles alone, so the
  // window may still have its old limits when this returns.
  if (auto window = window_.lock()) engine::detach(window->refreshMaxMinSize());
}

// The record is the engine's: the tool bar view fills it as it mutes and
// toasts, and takes the prepare window's copy from the host.
bool ConfToolBarWindowPeerAdapter::howlingSuppressedWithToast(int64_t cid) const {
  const HowlingState& record = HowlingState::current();
  // All three must hold: a record that muted but has not shown its toast answers false.
  return record.succeededFor(cid) && record.isMuteSuccess && record.isToastSuccess;
}

bool ConfToolBarWindowPeerAdapter::showRecordBar() const {
  auto window = window_.lock();
  return window && window->showRecordBar();
}

void ConfToolBarWindowPeerAdapter::setShowRecordBar(bool show) {
  if (auto window = window_.lock()) window->setShowRecordBar(show);
}

void ConfToolBarWindowPeerAdapter::startLumShareStream() {
  if (auto content = content_.lock()) content->startSDKLumShareStream();
}

void ConfToolBarWindowPeerAdapter::stopLumShareStream() {
  if (auto content = content_.lock()) content->stopSDKLumShareStream();
}

bool ConfToolBarWindowPeerAdapter::chatWindowShown() const {
  // A static call that does not touch window_, so it answers even after the window state is gone.
  return ConfWindowStateChangeNotifier::chatWindowShown();
}
