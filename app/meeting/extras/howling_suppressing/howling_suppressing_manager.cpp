#include "app/meeting/extras/howling_suppressing/howling_suppressing_manager.h"

#include <algorithm>
#include <exception>

#include "app/casting/wavecast/wave_cast_controller.h"
#include "app/meeting/ai/meeting_attendee_service.h"
#include "app/meeting/extras/howling_suppressing/howling_state.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/services/log_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kReport[] = "20003.9.52";

std::shared_ptr<HowlingSuppressingManager>& held() {
  static std::shared_ptr<HowlingSuppressingManager> manager;
  return manager;
}

}  // namespace

std::shared_ptr<HowlingSuppressingManager> HowlingSuppressingManager::instance() {
  auto& manager = held();
  if (!manager) {
    manager.reset(new HowlingSuppressingManager());
    WaveCastController::instance();
  }
  return manager;
}

void HowlingSuppressingManager::resetForTest() { held().reset(); }

void HowlingSuppressingManager::addListener(howlingListener* listener) {
  if (!listener) return;
  listeners_.push_back(listener);
}

void HowlingSuppressingManager::unRegisterDelegate(howlingListener* listener) {
  const auto it = std::find(listeners_.begin(), listeners_.end(), listener);
  if (it != listeners_.end()) listeners_.erase(it);
}

QCoro::Task<void> HowlingSuppressingManager::startHowlingSuppressing(int64_t uidIn, int64_t cidIn,
                                                                     int64_t corpIdIn) {
  cid = cidIn;
  corpId = corpIdIn;
  uid = uidIn;
  // Held while the host answers: the engine may let the manager go meanwhile.
  const auto self = shared_from_this();
  auto& controller = WaveCastController::instance();
  controller.registerDelegate(self);
  // The host is asked about the conference of the last success (the shared
  // record's), none at first.
  auto asked = controller.getWaveCastCodeWithConfId(HowlingState::current().howlingConfId);
  const bool listening = co_await std::move(asked);
  LogUtil::info(kTag, std::string("getWaveCastCodeWithConfId: ") + (listening ? "true" : "false"));
  if (listening) ZelkMeetingCommonReport::reportHowlingSupessing(kReport, cid, 1);
}

void HowlingSuppressingManager::onRecvWaveCastCode(const std::string& code) {
  engine::detach(handleCode(code));
}

QCoro::Task<void> HowlingSuppressingManager::handleCode(std::string code) {
  if (listeners_.empty()) co_return;
  const auto self = shared_from_this();
  WaveCastController::instance().deInitWaveCast(this);
  // A failed verification ends the handling of this code, nobody hears of it,
  // and the engine's report gets the failure.
  auto verified = meetingAttendeeService::verifyDeviceWithConfId(uid, cid, corpId, code);
  const int64_t answer = co_await std::move(verified);
  LogUtil::info(kTag, "verifyDeviceWithConfId: " + std::to_string(answer));
  if (answer != kVerified) co_return;
  ZelkMeetingCommonReport::reportHowlingSupessing(kReport, cid, 2);
  // A listener may remove itself while it is told.
  const auto told = listeners_;
  for (howlingListener* listener : told) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end())
      listener->onHowlingSuppressing();
  }
}

void HowlingSuppressingManager::stopWaveCast() {
  engine::detach(WaveCastController::instance().autoStopWaveListen());
}
