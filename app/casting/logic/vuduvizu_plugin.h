#pragma once
// The app side's facade of the casting plugin: each call goes to the
// engine's platform implementation and, where it has one, fails with its
// time-out text (VuduvizuPluginTimeout) when the plugin has not answered in
// time. A late answer is then ignored.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/casting/logic/vuduvizu_plugin_platform.h"

class VuduvizuPluginTimeout : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct VuduvizuPluginConfig {
  // Where the plugin package's log lines go.
  std::function<void(const std::string&)> logger;
};

class VuduvizuPlugin {
 public:
  static constexpr int64_t kCallTimeoutMs = 3000;
  static constexpr int64_t kDriverTimeoutMs = 50000;
  // How many rooms a batch lookup asks for at most.
  static constexpr size_t kMaxLocationCount = 6;

  static VuduvizuPlugin& instance();

  void startWirelessModule(VuduvizuPluginConfig config);
  engine::Future<bool> initWithParam(const InitParam& param);  // "initWithParam timeout"
  engine::Future<void> initConfig(const InitParam& param);     // "initConfig timeout"
  // Hands the plugin's states to WirelessLogic.
  void setOnStateListener();
  engine::Future<SearchResultEntity> search(const std::string& key);  // "search timeout"
  engine::Future<void> startScreen(const std::string& code, int32_t mode, bool shareAudio);
  engine::Future<void> stopScreen(int32_t mode);
  engine::Future<void> appendScreen(const std::string& code);
  engine::Future<void> removeItemScreen(const std::string& code);
  engine::Future<void> appendScreens(const std::vector<std::string>& codes);  // no time-out
  // The boxes of the first six rooms, each box once, in room order; an empty
  // list when the lookups have not all answered within 3 s.
  engine::Future<std::vector<SearchResultItemData>> searchLocations(const std::vector<std::string>& rooms);
  engine::Future<void> setVolume(int64_t level);
  engine::Future<void> setShareAudioStatus(bool status);
  engine::Future<int64_t> installAudioDriver();  // 50 s
  engine::Future<bool> uninstallAudioDriver();   // 50 s
  engine::Future<bool> getAudioDriveStatus();

 private:
  VuduvizuPlugin();
  VuduvizuPluginPlatform& platform() { return VuduvizuPluginPlatform::instance(); }
};
