/*
 * Keeps the duration, volume and cast mode shown for the current cast, each in a model built on
 * first use. State reports enter through the static getCurrState methods: a casting state starts
 * the duration count, and another state resets the models. A mode change during a cast is a stop,
 * a wait and a restart, and the _isChangingMode flag keeps the stop's own state report from
 * undoing it.
 */
#include "app/casting/viewmodel/wireless_state_view_models.h"

#include <memory>

#include "app/casting/logic/wireless_logic.h"
#include "app/casting/viewmodel/wireless_main_view_model.h"
#include "app/services/convert_utils.h"
#include "app/services/log_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using cast_state::kCasting;
constexpr int64_t kRestartDelayMs = 500;

// An absent state counts as not casting, so it resets the models too.
bool casting(const std::optional<ScreenStateEntity>& state) { return state && state->status == kCasting; }

template <typename T>
std::unique_ptr<T>& slot() {
  // The holder is never freed, so no model is destroyed at process exit.
  static auto* s = new std::unique_ptr<T>();
  return *s;
}

template <typename T>
T& made() {
  auto& s = slot<T>();
  // Builds again after the test reset has emptied the slot, so a reference from instance() must
  // not be kept across that reset.
  if (!s) s = std::make_unique<T>();
  return *s;
}

}  // namespace

void resetWirelessStateViewModelsForTest() {
  // The repeating timer captures the model's `this`, so it is cancelled before the model is
  // destroyed. Reading the slot directly avoids building a model only to reset it.
  if (auto& d = slot<WirelessDurationViewModel>()) d->reset();
  slot<WirelessDurationViewModel>().reset();
  slot<WirelessVolumeViewModel>().reset();
  slot<WirelessModeViewModel>().reset();
  slot<WirelessFeModeViewModel>().reset();
}

// Duration.

WirelessDurationViewModel& WirelessDurationViewModel::instance() { return made<WirelessDurationViewModel>(); }

void WirelessDurationViewModel::getCurrState(const std::optional<ScreenStateEntity>& state) {
  if (casting(state)) {
    instance().onCastStart();
  } else {
    instance().reset();
  }
}

void WirelessDurationViewModel::onCastStart() {
  auto& scheduler = engine::Scheduler::current();
  _castStartTimeMs = scheduler.now();
  // Without this, a second start would overwrite the first timer's id, and reset could no longer
  // cancel that timer.
  if (_castDurationTimer) scheduler.cancel(_castDurationTimer);
  LogUtil::info("QZWirelessDurationVM", "startCallDurationTimer");
  _castDurationTimer = scheduler.repeating(1000, [this] {
    // Computed from the start time, not by counting ticks, so late ticks do not add up: 61500 ms
    // after the start gives 61.
    const int64_t seconds = (engine::now() - _castStartTimeMs) / 1000;
    _castDurationText = DateUtil::formatElapsedTime(seconds);
    notifyListeners();
  });
}

void WirelessDurationViewModel::reset() {
  LogUtil::info("QZWirelessDurationVM", "reset");
  _castStartTimeMs = 0;
  _castDurationText.clear();
  if (_castDurationTimer) engine::Scheduler::current().cancel(_castDurationTimer);
  _castDurationTimer = 0;
  notifyListeners();
}

// Volume.

WirelessVolumeViewModel& WirelessVolumeViewModel::instance() { return made<WirelessVolumeViewModel>(); }

void WirelessVolumeViewModel::getCurrState(const std::optional<ScreenStateEntity>& state) {
  if (!casting(state)) instance().reset();
}

void WirelessVolumeViewModel::volumeChange(std::optional<int64_t> level) {
  if (!level) return;
  // The cast to double comes first, as an integer division would turn 35 into 0 instead of 0.35.
  // The range is not checked here.
  _castVolume = static_cast<double>(*level) / 100;
  notifyListeners();
}

void WirelessVolumeViewModel::volumeControl(std::optional<int64_t> level) {
  if (!level) return;
  // Listeners see the new level before it is sent, and it stays if the sending fails.
  volumeChange(level);
  WirelessLogic::setVolume(*level);  // a failure is logged there
}

void WirelessVolumeViewModel::reset() {
  LogUtil::info("QZWirelessVolumeVM", "reset");
  _castVolume = 0;
  notifyListeners();
}

// Cast mode.

void CastModeViewModelBase::reset() {
  LogUtil::info(tag_, "reset");
  // The stop inside a mode change reports a state that is not casting; resetting on it would put
  // the mode back to 0 in the middle of the change.
  if (_isChangingMode) return;
  _castMode = 0;
  notifyListeners();
}

WirelessModeViewModel& WirelessModeViewModel::instance() { return made<WirelessModeViewModel>(); }

void WirelessModeViewModel::getCurrState(const std::optional<ScreenStateEntity>& state) {
  if (!casting(state)) instance().reset();
}

void WirelessModeViewModel::changeCastMode(int32_t mode) {
  WirelessMainViewModel& main = WirelessMainViewModel::instance();
  if (!main.isCasting()) {
    _castMode = mode;
    notifyListeners();
    return;
  }
  // Set before the stop is requested, because the stop's state report may arrive before the
  // completion callback runs.
  _isChangingMode = true;
  const std::string code = main.getMainScreenCode();
  // A mirror stop ends an extend cast too: the session layer stops it and
  // reports the main box's end.
  const CastRequest request{code, 0, true, false};
  const engine::Future<std::optional<ScreenStateEntity>> stopped = WirelessLogic::stopAllScreens(request);
  stopped.onComplete([stopped, mode, code] {
    WirelessModeViewModel& self = instance();
    // Cleared on success and failure alike; left set, it would make every later reset leave the
    // mode as it is.
    self._isChangingMode = false;
    if (stopped.hasError()) {
      try {
        // Rethrows the stored error so that the catch has a current exception to describe.
        stopped.get();
      } catch (...) {
        LogUtil::error(self.tag_, "changeCastMode::" + engine::describeError(std::current_exception()));
      }
      return;
    }
    self._castMode = mode;
    self.notifyListeners();
    engine::Scheduler::current().singleShot(kRestartDelayMs, [code] {
      WirelessMainViewModel::instance().checkAndStartMainScreen(code, false);
    });
  });
}

WirelessFeModeViewModel& WirelessFeModeViewModel::instance() { return made<WirelessFeModeViewModel>(); }

void WirelessFeModeViewModel::getCurrState(const std::optional<ScreenStateEntity>& state) {
  if (!casting(state)) instance().reset();
}

// Works as WirelessModeViewModel's change does, but the caller supplies the casting state, the
// code and the restart, so this model does not depend on the main page's.
void WirelessFeModeViewModel::changeCastMode(int32_t mode, bool isCasting, const std::string& code,
                                             std::function<void()> restart) {
  if (!isCasting) {
    _castMode = mode;
    notifyListeners();
    return;
  }
  _isChangingMode = true;
  const CastRequest request{code, 0, true, false};
  const engine::Future<std::optional<ScreenStateEntity>> stopped = WirelessLogic::stopAllScreens(request);
  stopped.onComplete([stopped, mode, restart = std::move(restart)] {
    WirelessFeModeViewModel& self = instance();
    self._isChangingMode = false;
    try {
      // Called for its error alone: it throws if the stop failed, and the old mode then stays.
      stopped.get();
    } catch (...) {
      LogUtil::error(self.tag_, "changeCastMode error::" + engine::describeError(std::current_exception()));
      return;
    }
    LogUtil::info(self.tag_, "changeCastMode::stopped");
    self._castMode = mode;
    self.notifyListeners();
    // With an empty `restart` the new mode is taken and the cast stays stopped.
    if (restart) engine::Scheduler::current().singleShot(kRestartDelayMs, restart);
  });
}
