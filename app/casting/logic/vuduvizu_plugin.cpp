/*
 * Passes the app's casting calls to the current platform implementation and turns a missing answer
 * into a failure with a text naming the call. Most calls go through one helper that races the
 * platform's future against a limit and passes other errors on unchanged. States travel the other
 * way, from the platform straight to the handlers of WirelessLogic. The batch lookup runs several
 * searches at once and merges them under a single timer, with a shared record that its callbacks
 * keep alive until the last of them is gone.
 */
#include "app/casting/logic/vuduvizu_plugin.h"

#include <algorithm>
#include <memory>

#include "app/casting/logic/wireless_logic.h"
#include "app/services/vuduvizu_plugin/log_util.h"
#include "platform/engine/scheduler.h"

namespace {

void log(const std::string& text) { vuduvizu_plugin::LogUtil::instance().e(text); }

// `future`, or VuduvizuPluginTimeout with `text` once `ms` have passed.
template <typename T>
engine::Future<T> timed(const engine::Future<T>& future, int64_t ms, std::string text) {
  engine::Completer<T> out;
  const engine::Future<T> limited = engine::withTimeout(future, ms);
  // The callback holds the very future it is registered on, to read the result from it. The limit
  // guarantees that this future completes, so the hold does not last.
  limited.onComplete([out, limited, text = std::move(text)] {
    try {
      if constexpr (std::is_void_v<T>) {
        limited.get();
        out.complete();
      } else {
        out.complete(limited.get());
      }
    } catch (const engine::TimeoutError&) {
      // A time-out error that the platform's own future fails with lands here too and gets the
      // same text.
      out.completeError(VuduvizuPluginTimeout(text));
    } catch (...) {
      out.completeError(std::current_exception());
    }
  });
  return out.future();
}

}  // namespace

VuduvizuPlugin& VuduvizuPlugin::instance() {
  // Created on first use and never deleted, so the reference stays valid even while other statics
  // are destroyed at exit.
  static VuduvizuPlugin* plugin = new VuduvizuPlugin();
  return *plugin;
}

// The call is made just for its effect: the platform instance is set up along with the facade.
// Later calls fetch the instance anew, so a replaced platform takes effect at once.
VuduvizuPlugin::VuduvizuPlugin() { VuduvizuPluginPlatform::instance(); }

void VuduvizuPlugin::startWirelessModule(VuduvizuPluginConfig config) {
  // The logger goes in before the first line is written, so that this line already reaches it.
  vuduvizu_plugin::LogUtil::instance().initLogger(std::move(config.logger));
  log("startWirelessModule");
}

engine::Future<bool> VuduvizuPlugin::initWithParam(const InitParam& param) {
  engine::Completer<bool> out;
  // Bounded by the time-out, so holding it in its own callback ends.
  const engine::Future<void> configured =
      timed(platform().initConfig(param), kCallTimeoutMs, "initWithParam timeout");
  configured.onComplete([out, configured] {
    try {
      configured.get();
      // The result is true or an error, never false; callers have to handle the failure as an
      // error.
      out.complete(true);
    } catch (...) {
      out.completeError(std::current_exception());
    }
  });
  return out.future();
}

engine::Future<void> VuduvizuPlugin::initConfig(const InitParam& param) {
  return timed(platform().initConfig(param), kCallTimeoutMs, "initConfig timeout");
}

void VuduvizuPlugin::setOnStateListener() {
  // The handlers are told apart by position: added boxes first, the main box second.
  platform().setBizStateListener(&WirelessLogic::getChildCurrState, &WirelessLogic::getCurrState);
}

engine::Future<SearchResultEntity> VuduvizuPlugin::search(const std::string& key) {
  return timed(platform().search(key), kCallTimeoutMs, "search timeout");
}

engine::Future<void> VuduvizuPlugin::startScreen(const std::string& code, int32_t mode,
                                                 bool shareAudio) {
  // Success means that the plugin answered the call, not that the cast is running; that is told
  // later by a state.
  return timed(platform().startScreen(code, mode, shareAudio), kCallTimeoutMs,
               "startScreen timeout");
}

engine::Future<void> VuduvizuPlugin::stopScreen(int32_t mode) {
  return timed(platform().stopScreen(mode), kCallTimeoutMs, "stopScreen timeout");
}

engine::Future<void> VuduvizuPlugin::appendScreen(const std::string& code) {
  return timed(platform().appendScreen(code), kCallTimeoutMs, "appendScreen timeout");
}

engine::Future<void> VuduvizuPlugin::removeItemScreen(const std::string& code) {
  return timed(platform().removeItemScreen(code), kCallTimeoutMs, "removeItemScreen timeout");
}

engine::Future<void> VuduvizuPlugin::appendScreens(const std::vector<std::string>& codes) {
  // With no limit here, the future stays pending for as long as the platform does not answer.
  return platform().appendScreens(codes);
}

engine::Future<void> VuduvizuPlugin::setVolume(int64_t level) {
  return timed(platform().setVolume(level), kCallTimeoutMs, "setVolume timeout");
}

engine::Future<void> VuduvizuPlugin::setShareAudioStatus(bool status) {
  return timed(platform().setShareAudioStatus(status), kCallTimeoutMs,
               "setShareAudioStatus timeout");
}

engine::Future<int64_t> VuduvizuPlugin::installAudioDriver() {
  return timed(platform().installAudioDriver(), kDriverTimeoutMs, "installAudioDriver timeout");
}

engine::Future<bool> VuduvizuPlugin::uninstallAudioDriver() {
  return timed(platform().uninstallAudioDriver(), kDriverTimeoutMs, "uninstallAudioDriver timeout");
}

engine::Future<bool> VuduvizuPlugin::getAudioDriveStatus() {
  return timed(platform().getAudioDriveStatus(), kCallTimeoutMs, "getAudioDriveStatus timeout");
}

engine::Future<std::vector<SearchResultItemData>> VuduvizuPlugin::searchLocations(
    const std::vector<std::string>& rooms) {
  // Rooms past the cap are dropped without an error: of eight rooms, the first six are asked for.
  // The log line below shows both counts.
  const size_t count = std::min(rooms.size(), kMaxLocationCount);
  log("searchLocations::maxLocationCount=" + std::to_string(kMaxLocationCount) +
      ",originLength=" + std::to_string(rooms.size()) + ",final=" + std::to_string(count));
  struct Batch {
    engine::Completer<std::vector<SearchResultItemData>> done;
    // One slot per room, filled by index, so the merged list follows the order of the rooms and
    // not that of the answers.
    std::vector<std::optional<SearchResultEntity>> answers;
    size_t pending = 0;
    engine::TimerId timer{};
  };
  auto batch = std::make_shared<Batch>();
  batch->answers.resize(count);
  // Set in full before any lookup starts, so an immediate answer cannot bring it to zero while
  // other rooms are still to be asked.
  batch->pending = count;
  auto finish = [batch] {
    engine::Scheduler::current().cancel(batch->timer);
    std::vector<SearchResultItemData> out;
    for (const auto& answer : batch->answers) {
      if (!answer || !answer->result) continue;
      // The first find of a box keeps its place. If "A1" yields 888888 and 555555 and "A1 east"
      // yields 555555 again, the list holds 555555 once.
      for (const auto& item : *answer->result)
        if (std::find(out.begin(), out.end(), item) == out.end()) out.push_back(item);
    }
    std::string codes;
    for (const auto& item : out) codes += (codes.empty() ? "" : ",") + item.tpCode.value_or("");
    log("searchLocations::result=[" + codes + "]");
    batch->done.complete(std::move(out));
  };
  // With no lookup there is no callback to count down, so an empty request is finished here
  // instead of waiting for the timer.
  if (count == 0) {
    finish();
    return batch->done.future();
  }
  // Started before the lookups, which have the same limit, so that the batch ends empty first. An
  // expired lookup still reaches the countdown below, and handled earlier it could finish the
  // batch with a partial list.
  batch->timer = engine::Scheduler::current().singleShot(kCallTimeoutMs, [batch] {
    if (batch->done.isCompleted()) return;
    log("searchLocations::Timed out waiting for futures: Timeout waiting for futures.");
    batch->done.complete({});
  });
  for (size_t i = 0; i < count; ++i) {
    // Bounded, so that a lookup that never answers frees what waits on it.
    const engine::Future<SearchResultEntity> answer =
        engine::withTimeout(platform().search(rooms[i]), kCallTimeoutMs);
    answer.onComplete([batch, answer, i, finish] {
      // Answers that arrive after the time-out or after another lookup's failure stop here, as the
      // batch may complete just once.
      if (batch->done.isCompleted()) return;
      try {
        batch->answers[i] = answer.get();
      } catch (const engine::TimeoutError&) {
        // Out of time: the batch's own time-out answers with the empty list.
      } catch (...) {
        // Only the time-out makes the batch empty; any other failure is its failure.
        engine::Scheduler::current().cancel(batch->timer);
        // The first failure decides the batch at once, and the return keeps it out of the
        // countdown.
        batch->done.completeError(std::current_exception());
        return;
      }
      if (--batch->pending == 0) finish();
    });
  }
  return batch->done.future();
}
