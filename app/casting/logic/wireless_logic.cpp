/*
 * Sends cast commands to the plugin and matches the states it reports to the callers waiting for
 * them. A start, append or stop first registers a waiter under its cast code, then calls the
 * plugin. The state arrives later through getCurrState or getChildCurrState, goes to the listeners
 * and then completes the waiter; a timer ends a bounded wait. All of this meets in one Pending
 * object without a lock, so calls, states and timers must run on one thread.
 */
#include "app/casting/logic/wireless_logic.h"

#include <algorithm>
#include <exception>

#include "app/services/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

constexpr char kTag[] = "WirelessLogic";
constexpr int64_t kEndedStatus = 200001;

using State = std::optional<ScreenStateEntity>;
using Waiter = engine::Completer<State>;

struct Pending {
  // deliver looks an entry up with a CastRequest made from the code alone, so hash and equality
  // must depend on nothing but the cast code.
  std::unordered_map<CastRequest, Waiter> map;
  std::vector<ScreenStateListener> cur;
  std::vector<ScreenStateListener> child;
  // The code of the stop under way: the plugin ends it with the empty code
  // (extend mode) or as another box's state (mirror mode).
  std::optional<std::string> stopping;
  WirelessPageListeners mainPage, fePage;
};

Pending& pending() {
  // Not freed, so a timer or plugin callback that runs while the process exits still finds it.
  static Pending* p = new Pending();
  return *p;
}

std::string describe(const State& state) {
  return state ? bounded_json::dump(state->toJson()) : "null";
}

// Logs a failure of `future` at error level with `prefix`.
template <typename T>
void logFailure(const engine::Future<T>& future, std::string prefix) {
  future.onComplete([future, prefix = std::move(prefix)] {
    if (future.hasError()) {
      try {
        future.get();
      } catch (...) {
        LogUtil::error(kTag, prefix + engine::describeError(std::current_exception()));
      }
    }
  });
}

// The call's failure is logged and goes no further.
engine::Future<void> absorbed(const engine::Future<void>& call, std::string prefix) {
  // Completes without an error in either case, and only once the call has ended: the future tells
  // when, not whether, the call worked.
  engine::Completer<void> out;
  call.onComplete([out, call, prefix = std::move(prefix)] {
    try {
      call.get();
    } catch (...) {
      LogUtil::error(kTag, prefix + engine::describeError(std::current_exception()));
    }
    out.complete();
  });
  return out.future();
}

// The call's failure is logged and passed on.
template <typename T>
engine::Future<T> reported(const engine::Future<T>& call, std::string prefix) {
  logFailure(call, std::move(prefix));
  return call;
}

// A new waiter for the request's code, in place of an older one. Its time-out
// removes only its own entry: a newer request for the code keeps waiting.
engine::Future<State> wait(const CastRequest& request, bool bounded, std::string timeoutText) {
  Waiter waiter;
  pending().map.insert_or_assign(request, waiter);
  if (!bounded) return waiter.future();
  const engine::TimerId timer = engine::Scheduler::current().singleShot(
      WirelessLogic::kStateWaitMs, [waiter, request, text = std::move(timeoutText)] {
        auto& map = pending().map;
        // The entry goes before the waiter completes: the completion handler in stopAllScreens
        // looks in the map and would take a finished wait for a newer one.
        if (auto it = map.find(request); it != map.end() && it->second == waiter) map.erase(it);
        waiter.completeError(CastStateTimeout(text));
      });
  waiter.future().onComplete([timer] { engine::Scheduler::current().cancel(timer); });
  return waiter.future();
}

void deliver(const std::vector<ScreenStateListener>& listeners, const State& state) {
  const auto copy = listeners;  // a listener may add another
  for (ScreenStateListener listener : copy) listener(state);
  auto& p = pending();
  std::string code = state && state->tpCode ? *state->tpCode : "";
  // The plugin ends a stop with the empty code; it is the stopped code's state.
  if (code.empty() && p.stopping && state && state->status == kEndedStatus) code = *p.stopping;
  // While "123456" is being stopped, a state 200001 without a code completes the waiter of
  // "123456". With no stop under way it would be looked up under the empty code.
  auto it = p.map.find(CastRequest{code});
  if (it == p.map.end()) return;
  if (p.stopping == code) p.stopping.reset();
  // Copied out because erase destroys the entry. The entry and the stop mark are cleared before
  // complete, so a callback that starts a new wait for the code does not lose it.
  const Waiter waiter = it->second;
  p.map.erase(it);
  waiter.complete(state);
}

void addOnce(std::vector<ScreenStateListener>& list, ScreenStateListener listener) {
  if (listener && std::find(list.begin(), list.end(), listener) == list.end()) list.push_back(listener);
}

}  // namespace

WirelessPageListeners& WirelessLogic::pageListeners(bool isFe) {
  return isFe ? pending().fePage : pending().mainPage;
}

engine::Future<void> WirelessLogic::initWirelessModule(const LaunchWireLessMainPageParam& param, bool isFe) {
  auto& plugin = VuduvizuPlugin::instance();
  plugin.startWirelessModule({[](const std::string& line) { LogUtil::waring("vuduvizu_plugin", line); }});
  LogUtil::info(kTag, "initBeamkitPlugin start");
  engine::Completer<void> configured;
  const engine::Future<bool> init = plugin.initWithParam(param.trans2InitParam());
  // Each step has its own try, so a failed initialisation or listener setup still leaves the
  // page's listeners registered and the returned future completed.
  init.onComplete([init, configured, isFe] {
    try {
      init.get();
    } catch (...) {
      LogUtil::error(kTag, "initWithParam::" + engine::describeError(std::current_exception()));
    }
    try {
      VuduvizuPlugin::instance().setOnStateListener();
    } catch (...) {
      LogUtil::error(kTag, "setOnStateListener::" + engine::describeError(std::current_exception()));
    }
    LogUtil::info(kTag, "initBeamkitPlugin end");
    const WirelessPageListeners& page = pageListeners(isFe);
    // These are added to what is there: once both pages have been initialised, states reach the
    // listeners of both.
    for (ScreenStateListener l : page.cur) addCurStateListener(l);
    for (ScreenStateListener l : page.child) addChildStateListener(l);
    configured.complete();
  });
  return configured.future();
}

void WirelessLogic::addCurStateListener(ScreenStateListener listener) { addOnce(pending().cur, listener); }

void WirelessLogic::addChildStateListener(ScreenStateListener listener) {
  addOnce(pending().child, listener);
}

void WirelessLogic::getCurrState(const State& state) {
  LogUtil::info(kTag, "getCurrState::" + describe(state));
  deliver(pending().cur, state);
}

void WirelessLogic::getChildCurrState(const State& state) {
  LogUtil::info(kTag, "getChildCurrState::" + describe(state));
  // The plugin forgets its main box when asked to stop, so the main box's
  // end comes as another box's; it is the main state the stop waits for.
  auto& p = pending();
  // Any state of the code being stopped is moved, not only its end, and the child listeners do not
  // hear it. The test for an empty code keeps a stop without a code from claiming states without
  // one.
  if (state && state->tpCode && p.stopping && *p.stopping == *state->tpCode && !state->tpCode->empty()) {
    LogUtil::info(kTag, "getChildCurrState::the stopped main box " + *state->tpCode);
    return deliver(p.cur, state);
  }
  deliver(p.child, state);
}

engine::Future<SearchResultEntity> WirelessLogic::search(const std::string& key) {
  return VuduvizuPlugin::instance().search(key);
}

engine::Future<std::vector<SearchResultItemData>> WirelessLogic::searchLocations(
    const std::vector<std::string>& rooms) {
  return reported(VuduvizuPlugin::instance().searchLocations(rooms), "searchLocations::");
}

engine::Future<State> WirelessLogic::startScreen(const CastRequest& request) {
  // The length is counted in bytes. The error comes back through the future, not as a throw, so
  // callers handle it like a time-out.
  if (request.castCode.size() != 6) {
    LogUtil::error(kTag, "startScreen::code is illegal");
    Waiter failed;
    failed.completeError(IllegalCastCodeError());
    return failed.future();
  }
  // Registered before the plugin is called, so a state reported during the call finds its waiter.
  auto state = wait(request, request.waitResult, request.castCode + ",wait startScreen timeout");
  LogUtil::info(kTag, "startScreen::" + request.castCode);
  // A failed call is only logged and does not complete the wait; that takes a state or, with
  // waitResult set, the time-out.
  logFailure(VuduvizuPlugin::instance().startScreen(request.castCode, request.mode, request.shareAudio),
             "startScreen::" + request.castCode + ",");
  return state;
}

engine::Future<State> WirelessLogic::appendScreen(const CastRequest& request) {
  auto state = wait(request, true, "appendScreen timeout");
  logFailure(VuduvizuPlugin::instance().appendScreen(request.castCode), "appendScreen::" + request.castCode + ",");
  return state;
}

engine::Future<void> WirelessLogic::appendScreens(const std::vector<std::string>& codes) {
  // No waiter is registered: the future ends with the plugin call, and what becomes of each box is
  // heard through the listeners.
  return absorbed(VuduvizuPlugin::instance().appendScreens(codes), "appendScreens::");
}

engine::Future<void> WirelessLogic::removeItemScreen(const CastRequest& request) {
  return absorbed(VuduvizuPlugin::instance().removeItemScreen(request.castCode),
                  "removeItemScreen::" + request.castCode + ",");
}

engine::Future<State> WirelessLogic::stopAllScreens(const CastRequest& request) {
  auto state = wait(request, true, "stopAllScreens timeout");
  // Set before the plugin call, since deliver and getChildCurrState need it to recognise the end
  // of this stop.
  pending().stopping = request.castCode;
  // Once the stop's wait is over (and no newer stop of the code waits), the
  // box's states are its own again.
  state.onComplete([request] {
    auto& p = pending();
    // Take two stops of one code, at 0 s and 4 s. The first times out at 10 s, finds the second's
    // entry and leaves the mark; the second clears it on its state or at 14 s.
    if (p.stopping == request.castCode && !p.map.count(request)) p.stopping.reset();
  });
  logFailure(VuduvizuPlugin::instance().stopScreen(request.mode), "stopAllScreens::");
  return state;
}

engine::Future<void> WirelessLogic::setVolume(int64_t level) {
  return absorbed(VuduvizuPlugin::instance().setVolume(level), "setVolume::");
}

engine::Future<void> WirelessLogic::setShareAudioStatus(bool status) {
  return absorbed(VuduvizuPlugin::instance().setShareAudioStatus(status), "[SHARE_AUDIO] setShareAudioStatus::");
}

engine::Future<void> WirelessLogic::initConfig(const InitParam& param) {
  return absorbed(VuduvizuPlugin::instance().initConfig(param), "initConfig::");
}

engine::Future<int64_t> WirelessLogic::installAudioDriver() {
  return reported(VuduvizuPlugin::instance().installAudioDriver(), "[SHARE_AUDIO] installAudioDriver::");
}

engine::Future<bool> WirelessLogic::uninstallAudioDriver() {
  return reported(VuduvizuPlugin::instance().uninstallAudioDriver(), "[SHARE_AUDIO] uninstallAudioDriver::");
}

engine::Future<bool> WirelessLogic::getAudioDriveStatus() {
  return reported(VuduvizuPlugin::instance().getAudioDriveStatus(), "[SHARE_AUDIO] getAudioDriveStatus::");
}

void WirelessLogic::resetForTest() {
  auto& p = pending();
  // Waiters are dropped without being completed; a bounded one still ends when its timer runs.
  p.map.clear();
  p.cur.clear();
  p.child.clear();
  p.stopping.reset();
  p.mainPage = {};
  p.fePage = {};
}

size_t WirelessLogic::pendingCount() { return pending().map.size(); }
