/*
 * Sends the wave-cast requests to the host as named messages and passes each code the host hears
 * to the registered delegates. WaveCastManager does the messaging: requests whose answer matters
 * go through ask, the rest through tell. WaveCastController decides when to send them: it checks
 * support, then whether the host already listens, and only then starts, with a timed stop for each
 * start. A received code comes back through the handler set by install, which must have run first,
 * and goes on to the delegates still alive. Both the manager's receiver and its callers share the
 * one controller kept in held().
 */
#include "app/casting/wavecast/wave_cast_controller.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/meeting/model/report/meeting_log.h"
#include "app/services/log_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;

// A refusal is an answer other than true; a request the host fails is no
// answer and fails the caller's handling, up to the engine's report.
QCoro::Task<bool> ask(std::string event, std::optional<std::string> params = std::nullopt) {
  auto sent = DesktopChannelManager::instance().sendMessage(std::move(event), std::move(params));
  const channels::EncodableValue answer = co_await std::move(sent);
  // A null pointer, meaning the answer holds no bool, counts as a refusal just as false does.
  const bool* yes = answer.getIf<bool>();
  const bool accepted = yes != nullptr && *yes;
  co_return accepted;
}

// Waits for the answer but drops its value, so only a failed request makes a difference to the
// caller.
QCoro::Task<void> tell(std::string event) {
  auto sent = DesktopChannelManager::instance().sendMessage(std::move(event));
  co_await std::move(sent);
}

// Owns the controller through a pointer rather than as a plain static, so that resetForTest can
// destroy it and the next instance() makes a fresh one.
std::unique_ptr<WaveCastController>& held() {
  static std::unique_ptr<WaveCastController> controller;
  return controller;
}

}  // namespace

// ---- host requests -------------------------------------------------------------------

QCoro::Task<bool> WaveCastManager::isSurportWaveCast(int64_t confId) {
  // Each inner pair starts with a text, so the braces build an object, and ordered_json keeps the
  // keys as written: confId 7 gives
  // {"waveCastType":"waveCastType.waveCastTypeHowling","confId":7}.
  const Json params{{"waveCastType", kHowlingType}, {"confId", confId}};
  return ask("isSurportWaveCast", bounded_json::dump(params));
}

QCoro::Task<bool> WaveCastManager::startWaveListen() {
  MeetingLog::info(kTag, MeetingContext::audio, "startWaveListen");
  return ask("startWaveListen");
}

QCoro::Task<bool> WaveCastManager::stopWaveListen() {
  MeetingLog::info(kTag, MeetingContext::audio, "stopWaveListen");
  return ask("stopWaveListen");
}

QCoro::Task<bool> WaveCastManager::isWaveListening() { return ask("isWaveListening"); }

// Returns without waiting for the host; a failure goes to the engine's report and the caller never
// learns of it.
void WaveCastManager::registerDelegate() { engine::detach(tell("registerDelegate")); }

void WaveCastManager::unRegisterDelegate() { engine::detach(tell("unregisterDelegate")); }

QCoro::Task<void> WaveCastManager::resetWaveListen() { return tell("resetWaveListen"); }

void WaveCastManager::install() {
  DesktopChannelManager::instance().waveCastInfoHandler = &WaveCastManager::onRecvWaveCastInfo;
}

void WaveCastManager::onRecvWaveCastInfo(const std::string& castCode) {
  MeetingLog::info(kTag, MeetingContext::audio, "onRecvWaveCastInfo " + castCode);
  WaveCastController::instance().onRecvWaveCastInfo(castCode);
}

// ---- the controller ------------------------------------------------------------------

WaveCastController& WaveCastController::instance() {
  auto& controller = held();
  if (!controller) controller.reset(new WaveCastController());
  return *controller;
}

// References obtained from instance() earlier are dangling after this.
void WaveCastController::resetForTest() { held().reset(); }

WaveCastController::WaveCastController() = default;

WaveCastController::~WaveCastController() {
  // The timer callbacks hold a bare this, so one left pending would run on a destroyed controller.
  for (const engine::TimerId timer : limitTimers_) engine::Scheduler::current().cancel(timer);
}

void WaveCastController::registerDelegate(
    const std::shared_ptr<RecvWaveCastCodeDelegate>& delegate) {
  if (!delegate) return;
  // Dead entries go first, which keeps the list from growing with delegates that were dropped
  // without unregistering.
  std::erase_if(delegates_, [](const auto& weak) { return weak.expired(); });
  const bool known = std::any_of(delegates_.begin(), delegates_.end(),
                                 [&](const auto& weak) { return weak.lock() == delegate; });
  // A delegate already in the list sends no second request to the host.
  if (known) return;
  delegates_.push_back(delegate);
  WaveCastManager::registerDelegate();
}

void WaveCastController::unRegisterDelegate(const RecvWaveCastCodeDelegate* delegate) {
  // Compares addresses only, so the caller needs no shared pointer to remove itself.
  const auto it = std::find_if(delegates_.begin(), delegates_.end(),
                               [&](const auto& weak) { return weak.lock().get() == delegate; });
  if (it != delegates_.end()) delegates_.erase(it);
  WaveCastManager::unRegisterDelegate();
}

QCoro::Task<bool> WaveCastController::checkIsSurportWaveCastWithConfId(int64_t confId) {
  auto asked = WaveCastManager::isSurportWaveCast(confId);
  const bool supported = co_await std::move(asked);
  if (!supported)
    LogUtil::info("waveCast", std::string(WaveCastManager::kHowlingType) + ":硬件不支持超声波");
  co_return supported;
}

// False can mean that the device is unsupported, that the host was already listening, or that it
// refused to start; only the first is logged here.
QCoro::Task<bool> WaveCastController::getWaveCastCodeWithConfId(int64_t confId) {
  auto checked = checkIsSurportWaveCastWithConfId(confId);
  if (!co_await std::move(checked)) {
    LogUtil::info("waveCast", "获取超声设备失败");
    co_return false;
  }
  auto started = autoStartWaveListen();
  co_return co_await std::move(started);
}

QCoro::Task<bool> WaveCastController::autoStartWaveListen() {
  auto listening = WaveCastManager::isWaveListening();
  if (co_await std::move(listening)) co_return false;
  auto starting = WaveCastManager::startWaveListen();
  const bool started = co_await std::move(starting);
  if (started) {
    // Each start owns its stop, sent whatever happened in between: the host
    // may have been told to listen again by someone else meanwhile.
    auto timer = std::make_shared<engine::TimerId>(0);
    *timer = engine::Scheduler::current().singleShot(kListenLimitMs, [this, timer] {
      std::erase(limitTimers_, *timer);
      engine::detach(WaveCastManager::stopWaveListen());
    });
    limitTimers_.push_back(*timer);
  }
  co_return started;
}

QCoro::Task<void> WaveCastController::autoStopWaveListen() {
  auto listening = WaveCastManager::isWaveListening();
  // Without this question a stop would also be sent to a host that is not listening.
  if (!co_await std::move(listening)) co_return;
  auto stopping = WaveCastManager::stopWaveListen();
  co_await std::move(stopping);
}

void WaveCastController::onRecvWaveCastInfo(const std::string& castCode) {
  // Strong copies keep each delegate alive through its call and let a delegate register or
  // unregister from inside it without disturbing the loop.
  std::vector<std::shared_ptr<RecvWaveCastCodeDelegate>> copy;
  for (const auto& weak : delegates_)
    if (auto delegate = weak.lock()) copy.push_back(std::move(delegate));
  // With no live delegate the code is dropped and no stop is asked for here, so listening goes on
  // until something else ends it.
  if (copy.empty()) return;
  // Not awaited: its question goes out before the delegates hear the code,
  // the stop itself once the host has answered.
  engine::detach(autoStopWaveListen());
  for (const auto& delegate : copy) delegate->onRecvWaveCastCode(castCode);
}

// The requests go out in this order without waiting for each other's answers. Timers of earlier
// starts stay pending and still send their stops.
void WaveCastController::deInitWaveCast(const RecvWaveCastCodeDelegate* delegate) {
  engine::detach(WaveCastManager::stopWaveListen());
  engine::detach(WaveCastManager::resetWaveListen());
  unRegisterDelegate(delegate);
}
