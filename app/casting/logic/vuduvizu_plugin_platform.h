#pragma once
// The casting plugin as the app logic calls it: one implementation per
// engine, by default the channel to the native plugin. Every call completes
// on the engine's loop; a call that fails completes with
// VuduvizuPluginCallError.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/casting/model/launch_wireless_main_page_param.h"
#include "app/casting/model/search_result_entity.h"
#include "app/devices/link/linkage_records.h"
#include "platform/engine/future.h"

// The plugin answered with an error, not-implemented, or a result of the
// wrong type.
class VuduvizuPluginCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using device_link::ScreenStateEntity;

// Box states the plugin reports, as the pages and reports read them.
namespace cast_state {
constexpr int64_t kCasting = 200000;       // the main box casts
constexpr int64_t kAddedBoxCasting = 200;  // an added box casts
constexpr int64_t kIgnored = 199999;       // a state the pages pass over
constexpr int64_t kNoPermission = 4009;    // the box refused this user
}  // namespace cast_state

using ScreenStateCallback = std::function<void(const std::optional<ScreenStateEntity>&)>;

class VuduvizuPluginPlatform {
 public:
  virtual ~VuduvizuPluginPlatform() = default;

  // The engine's implementation; a MethodChannelVuduvizuPlugin made on first use.
  static VuduvizuPluginPlatform& instance();
  // Tests and hosts put another in its place; null goes back to the default.
  static void setInstance(std::shared_ptr<VuduvizuPluginPlatform> platform);

  virtual engine::Future<void> initConfig(const InitParam& param) = 0;
  // Never fails: a failed lookup gives an entity without results.
  virtual engine::Future<SearchResultEntity> search(const std::string& key) = 0;
  virtual engine::Future<void> startScreen(const std::string& code, int32_t mode, bool shareAudio) = 0;
  virtual engine::Future<void> stopScreen(int32_t mode) = 0;
  virtual engine::Future<void> appendScreen(const std::string& code) = 0;
  virtual engine::Future<void> appendScreens(const std::vector<std::string>& codes) = 0;
  virtual engine::Future<void> removeItemScreen(const std::string& code) = 0;
  virtual engine::Future<void> setVolume(int64_t level) = 0;
  virtual engine::Future<void> setShareAudioStatus(bool status) = 0;
  // 1 installed now, 2 the install failed, 3 already installed.
  virtual engine::Future<int64_t> installAudioDriver() = 0;
  // Whether the driver was removed.
  virtual engine::Future<bool> uninstallAudioDriver() = 0;
  // Whether the driver is installed.
  virtual engine::Future<bool> getAudioDriveStatus() = 0;
  // Until this has run, the plugin's states are dropped.
  virtual void setBizStateListener(ScreenStateCallback childListener, ScreenStateCallback curListener) = 0;
};
