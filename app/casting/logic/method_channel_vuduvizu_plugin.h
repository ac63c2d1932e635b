#pragma once
// The casting plugin over "mivo_method_call": the app's calls, and the
// plugin's calls back (log lines and cast states), which it always answers
// with no value.
#include "app/casting/logic/vuduvizu_plugin_platform.h"
#include "platform/channels/method_channel.h"

inline constexpr char kVuduvizuChannel[] = "mivo_method_call";

class MethodChannelVuduvizuPlugin : public VuduvizuPluginPlatform {
 public:
  // On the engine's messenger, whichever is installed at each call.
  MethodChannelVuduvizuPlugin();
  explicit MethodChannelVuduvizuPlugin(channels::BinaryMessenger* messenger);
  ~MethodChannelVuduvizuPlugin() override;
  MethodChannelVuduvizuPlugin(const MethodChannelVuduvizuPlugin&) = delete;
  MethodChannelVuduvizuPlugin& operator=(const MethodChannelVuduvizuPlugin&) = delete;

  engine::Future<void> initConfig(const InitParam& param) override;
  engine::Future<SearchResultEntity> search(const std::string& key) override;
  engine::Future<void> startScreen(const std::string& code, int32_t mode, bool shareAudio) override;
  engine::Future<void> stopScreen(int32_t mode) override;
  engine::Future<void> appendScreen(const std::string& code) override;
  engine::Future<void> appendScreens(const std::vector<std::string>& codes) override;
  engine::Future<void> removeItemScreen(const std::string& code) override;
  engine::Future<void> setVolume(int64_t level) override;
  engine::Future<void> setShareAudioStatus(bool status) override;
  engine::Future<int64_t> installAudioDriver() override;
  engine::Future<bool> uninstallAudioDriver() override;
  engine::Future<bool> getAudioDriveStatus() override;
  void setBizStateListener(ScreenStateCallback childListener, ScreenStateCallback curListener) override;

  // The plugin's calls back.
  void platformCallHandler(const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result);

 private:
  // Again before the calls that start a cast's work: the engine's messenger
  // may have been installed or replaced since.
  void installHandler();

  channels::MethodChannel channel_;
  ScreenStateCallback childListener_;
  ScreenStateCallback curListener_;
};
