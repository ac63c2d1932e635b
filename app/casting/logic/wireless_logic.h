#pragma once
// All casting work of the app logic: a request becomes a call of the casting
// plugin, and the caller waits for the state the plugin reports for its cast
// code. The view models hear every state through the listener lists.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/casting/logic/vuduvizu_plugin.h"
#include "app/casting/model/cast_request.h"
#include "app/casting/model/launch_wireless_main_page_param.h"

// A start with a code that is not 6 characters long; nothing was sent.
class IllegalCastCodeError : public std::invalid_argument {
 public:
  IllegalCastCodeError() : std::invalid_argument("cast code is illegal") {}
};

// No state for the code within the wait.
class CastStateTimeout : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using ScreenStateListener = void (*)(const std::optional<ScreenStateEntity>&);

// The state listeners of the casting window's classes, in the order they
// hear states; each class adds its own as it is built.
struct WirelessPageListeners {
  std::vector<ScreenStateListener> cur;    // the main box's states
  std::vector<ScreenStateListener> child;  // the added boxes' states
};

class WirelessLogic {
 public:
  static constexpr int64_t kStateWaitMs = 10000;

  // Starts the plugin package's logging, initialises the plugin (failures
  // are logged, not passed on) and registers the listeners of the main page
  // (`isFe` false) or of the second casting page.
  static engine::Future<void> initWirelessModule(const LaunchWireLessMainPageParam& param, bool isFe);
  static WirelessPageListeners& pageListeners(bool isFe);

  // Adding a listener twice has no effect.
  static void addCurStateListener(ScreenStateListener listener);
  static void addChildStateListener(ScreenStateListener listener);
  // Every state from the plugin: to the listeners, then to the waiter of its code.
  static void getCurrState(const std::optional<ScreenStateEntity>& state);
  static void getChildCurrState(const std::optional<ScreenStateEntity>& state);

  static engine::Future<SearchResultEntity> search(const std::string& key);
  static engine::Future<std::vector<SearchResultItemData>> searchLocations(const std::vector<std::string>& rooms);
  // IllegalCastCodeError; with the wait flag, CastStateTimeout after 10 s.
  static engine::Future<std::optional<ScreenStateEntity>> startScreen(const CastRequest& request);
  // CastStateTimeout "appendScreen timeout" after 10 s.
  static engine::Future<std::optional<ScreenStateEntity>> appendScreen(const CastRequest& request);
  static engine::Future<void> appendScreens(const std::vector<std::string>& codes);
  static engine::Future<void> removeItemScreen(const CastRequest& request);
  // Stops in the request's mode; CastStateTimeout "stopAllScreens timeout" after 10 s.
  static engine::Future<std::optional<ScreenStateEntity>> stopAllScreens(const CastRequest& request);

  // Failures of these three are logged and end there.
  static engine::Future<void> setVolume(int64_t level);
  static engine::Future<void> setShareAudioStatus(bool status);
  static engine::Future<void> initConfig(const InitParam& param);
  // Failures are logged and passed on.
  static engine::Future<int64_t> installAudioDriver();
  static engine::Future<bool> uninstallAudioDriver();
  static engine::Future<bool> getAudioDriveStatus();

  // Tests: no listeners, no pending waits.
  static void resetForTest();
  static size_t pendingCount();
};
