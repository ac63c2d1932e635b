// The tool bar's part in howling suppression: it listens to the engine's
// manager for the current conference, and when a meeting-room terminal of
// the same meeting is confirmed in the room it mutes the microphone, lowers
// the speaker and raises the howling notice; later unmuting or turning the
// speaker up warns once.
#include <QPointer>

#include "app/l10n/s.h"
#include "app/meeting/bars/conf_tool_bar.h"
#include "app/meeting/extras/howling_suppressing/howling_state.h"
#include "app/meeting/extras/howling_suppressing/howling_suppressing_manager.h"
#include "app/meeting/mainwindow/toolbar/conf_tool_bar_state_change_notifier.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_base.h"
#include "app/services/log_util.h"
#include "app/services/toast_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/device_change_event_util.h"
#include "app/shell/device_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kOutcome[] = "20003.9.53";
constexpr char kToastShown[] = "20003.9.54";
// Below this the speaker counts as quiet for the outcome report; above the
// lowering threshold it is lowered.
constexpr double kQuiet = 0.2;
constexpr double kLoud = 0.21;

int64_t cidOf(const Conference* conference) { return conference ? conference->cid : 0; }

}  // namespace

void ConfToolBar::startHowling() {
  speakerVolume_ = makeListener<void(double, bool)>(
      [self = QPointer<ConfToolBar>(this)](double volume, bool isMute) {
        if (self) self->_speakerVolumeHandler(volume, isMute);
      });
  DeviceChangeEventUtil::speakerVolumeListener().add(speakerVolume_);
  engine::detach(recvHowlingState());
}

void ConfToolBar::stopHowling() {
  DeviceChangeEventUtil::unregisterSpeakerVolumeListener(speakerVolume_);
  auto manager = HowlingSuppressingManager::instance();
  manager->unRegisterDelegate(this);
  manager->stopWaveCast();
}

QCoro::Task<void> ConfToolBar::recvHowlingState() {
  const std::weak_ptr<bool> alive = alive_;
  auto asked = HowlingState::recvFromHost();
  const auto answer = co_await std::move(asked);
  // Gone meanwhile, or out of the window's normal style: no part to take.
  if (alive.expired() || hiddenByStyle_) co_return;
  // Without a readable answer the bar does not take part; it works on.
  if (!answer.readable) {
    LogUtil::waring(kTag, "recv_howling_state: no readable record, suppression not started");
    co_return;
  }
  if (answer.record) HowlingState::current() = *answer.record;
  if (!HowlingState::current().succeededFor(cidOf(ConfEngineBase::_getCurrentConf())))
    startHowlingSuppressing();
}

void ConfToolBar::startHowlingSuppressing() {
  const Conference* current = ConfEngineBase::_getCurrentConf();
  const int64_t cid = cidOf(current);
  if (HowlingState::current().succeededFor(cid)) return;
  const MemberPtr self = current ? current->currentMember() : nullptr;
  auto manager = HowlingSuppressingManager::instance();
  manager->addListener(this);
  engine::detach(manager->startHowlingSuppressing(self ? self->uid : 0, cid,
                                                  self ? self->corpId.value_or(0) : 0));
}

void ConfToolBar::onHowlingSuppressing() { engine::detach(howlingSuppressing()); }

QCoro::Task<void> ConfToolBar::howlingSuppressing() {
  if (howlingBusy_) co_return;
  howlingBusy_ = true;
  // Cleared on every way out but one, so that a later confirmation is heard:
  // once this conference is done, the bar has nothing more to do for it and
  // ignores the manager from then on.
  struct Clear {
    std::weak_ptr<bool> alive;
    bool* busy;
    bool keep = false;
    ~Clear() {
      if (!keep && !alive.expired()) *busy = false;
    }
  } clear{alive_, &howlingBusy_};
  const std::weak_ptr<bool> alive = alive_;
  const auto state = state_;

  const int64_t cid = cidOf(ConfEngineBase::_getCurrentConf());
  HowlingState& record = HowlingState::current();
  if (record.succeededFor(cid)) {
    clear.keep = true;
    co_return;
  }
  auto asked = DeviceManager::instance().getOutputVolume();
  // A volume the host cannot give ends the run; the engine's report gets it.
  const double volume = co_await std::move(asked);
  if (alive.expired()) co_return;
  const bool micOn = state->micState() != MicState::off;
  if (micOn && volume > kQuiet) ZelkMeetingCommonReport::reportHowlingSupessing(kOutcome, cid, 1);
  if (!micOn && volume < kQuiet) ZelkMeetingCommonReport::reportHowlingSupessing(kOutcome, cid, 4);
  if (micOn) {
    state->onButtonClick(ConfButton::microphone);
    record.isMuteSuccess = true;
    if (volume < kQuiet) ZelkMeetingCommonReport::reportHowlingSupessing(kOutcome, cid, 2);
  }
  if (volume > kLoud) {
    // Not awaited: a host that refuses it is the engine's uncaught error.
    engine::detach(DesktopChannelManager::instance().sendMessage("setHowlingVloume"));
    record.isMuteSuccess = true;
    if (!micOn) ZelkMeetingCommonReport::reportHowlingSupessing(kOutcome, cid, 3);
  }
  if (record.isMuteSuccess) state->setShowHowlingToast(true);
  if (cid != 0) {
    record.howlingConfId = cid;
    record.howlingSuppressingSuccess = record.onMicToast = record.onSpeakerToast = true;
  }
}

void ConfToolBar::showToastMic(int64_t cid) {
  if (inWaitingRoom()) return;
  HowlingState& record = HowlingState::current();
  if (!record.succeededFor(cid) || !record.onMicToast) return;
  record.onMicToast = false;
  ToastUtil::showToast(S().conf_howling_supressing_toast_microphone());
  record.isToastSuccess = true;
  ZelkMeetingCommonReport::reportHowlingSupessing(kToastShown, cid, 1);
}

void ConfToolBar::_speakerVolumeHandler(double volume, bool /*isMute*/) {
  const Conference* current = ConfEngineBase::_getCurrentConf();
  if (volume > kLoud && current && current->containCiscoOriTV()) showToastSpeaker(current->cid);
}

void ConfToolBar::showToastSpeaker(int64_t cid) {
  HowlingState& record = HowlingState::current();
  if (!record.succeededFor(cid) || !record.onSpeakerToast) return;
  record.onSpeakerToast = false;
  ToastUtil::showToast(S().conf_howling_supressing_toast_speaker());
  record.isToastSuccess = true;
  ZelkMeetingCommonReport::reportHowlingSupessing(kToastShown, cid, 2);
}
