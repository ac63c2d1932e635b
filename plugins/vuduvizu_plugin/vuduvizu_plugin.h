#pragma once
// The native end of "mivo_method_call": the app logic drives wireless casting
// through it, and the facade's outcomes come back as state events and log
// lines. One instance per registration.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "casting/facade/beam_kit_cast.h"
#include "platform/channels/plugin_registrar.h"

namespace vuduvizu_plugin {

inline constexpr char kChannel[] = "mivo_method_call";
inline constexpr char kPluginLogTag[] = "VuduvizuPlugin";
inline constexpr char kSdkLogTag[] = "BeamKitCast";

// The virtual audio driver's three operations; the facade's by default.
struct AudioDriver {
  std::function<bool()> isInstalled = casting::BeamKitCast::isInstallRelayaudioDriver;
  std::function<bool()> install = casting::BeamKitCast::installAudioDriver;
  std::function<bool()> uninstall = casting::BeamKitCast::uninstallAudioDriver;
};

class VuduvizuPlugin : public channels::Plugin,
                       public casting::BeamKitCastDelegate,
                       public std::enable_shared_from_this<VuduvizuPlugin> {
 public:
  // Registers a new instance on the registrar's messenger, as the delegate of
  // `facade` (the shared facade when none is given). Returns it for hosts
  // and tests that watch it; the registrar keeps it alive.
  static std::shared_ptr<VuduvizuPlugin> registerForWireless(channels::PluginRegistrar& registrar,
                                                              casting::BeamKitCast* facade = nullptr);
  // The runtime's standard entry: a host that uses only it gets no channel.
  static void registerWith(channels::PluginRegistrar&) {}

  VuduvizuPlugin(casting::BeamKitCast& facade, std::shared_ptr<channels::MethodChannel> channel);
  ~VuduvizuPlugin() override;

  void handle(const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result) override;

  // The facade may report from any thread. Each report is judged as it
  // arrives, by the main code and the log setting of that moment, and is
  // sent from the main queue, where the channel is served.
  void beamKitCastSuccessful(const std::string& code) override;
  void beamKitCastFailure(const std::string& code, const casting::LinkError& error) override;
  void beamKitCastDisconnect(const std::string& code, const std::optional<casting::LinkError>& error) override;
  void beamKitCastLogOutput(const std::string& line, casting::BKLogLevelType level) override;

  // Before the first audio-driver call (tests: a fake installer).
  void setAudioDriver(AudioDriver driver) { audioDriver_ = std::make_shared<AudioDriver>(std::move(driver)); }

  bool sdkInited() const { return sdkInited_; }
  const std::optional<std::string>& collectionShareAudio() const { return collectionShareAudio_; }
  std::optional<std::string> mainCastCode() const {
    std::lock_guard guard(reportLock_);
    return mainCastCode_;
  }
  std::optional<std::string> logSDK() const {
    std::lock_guard guard(reportLock_);
    return logSDK_;
  }
  const std::shared_ptr<casting::BKCConfig>& wirelessConfig() const { return wirelessConfig_; }

  // Compact JSON of a map of texts, integers and truth values; empty when it
  // cannot be written.
  static std::string convertDictionaryToString(const channels::EncodableMap& map);
  // The texts of a JSON array of texts; none when the text is anything else.
  static std::optional<std::vector<std::string>> convertStringToArray(const std::string& text);

 private:
  void sendLog(const char* tag, const std::string& text) const;
  // Whether a report about `code` is the main box's: "getCurrState" rather
  // than "getChildCurrState".
  bool isMainCode(const std::string& code) const;
  // Runs `step` on the main queue with this instance, if it still lives.
  void onMain(std::function<void(VuduvizuPlugin&)> step);

  void setUsername(const channels::EncodableMap& args, channels::MethodResult& result);
  void updateServerUrl(const channels::EncodableMap& args, channels::MethodResult& result);
  void initConfig(const channels::EncodableMap& args, channels::MethodResult& result);
  void handleInit(channels::MethodResult& result);
  void startScreen(const channels::EncodableMap& args, std::unique_ptr<channels::MethodResult>& result);
  void stopScreen(const channels::EncodableMap& args, std::unique_ptr<channels::MethodResult>& result);
  void appendScreen(const channels::EncodableMap& args, channels::MethodResult& result);
  void removeItemScreen(const channels::EncodableMap& args, channels::MethodResult& result);
  void appendScreens(const channels::EncodableMap& args, channels::MethodResult& result);
  void search(const channels::EncodableMap& args, std::unique_ptr<channels::MethodResult>& result);
  void getAudioDriveStatus(channels::MethodResult& result);
  void setShareAudioStatus(const channels::EncodableMap& args, channels::MethodResult& result);
  // Install or removal: `work` runs on the driver queue, one request at a
  // time; its log line and answer come back on the main queue.
  void runDriverWork(std::unique_ptr<channels::MethodResult> result,
                     std::function<std::pair<std::string, channels::EncodableValue>(AudioDriver&)> work);
  void sendStateAs(const char* method, const std::string& code, int64_t status) const;

  bool sdkInited_ = false;
  std::shared_ptr<channels::MethodChannel> methodChannel_;
  casting::BeamKitCast& wirelessSDK_;
  std::shared_ptr<casting::BKCConfig> wirelessConfig_ = casting::BKCConfig::instance();
  // Written on the main queue, read also on the facade's threads.
  mutable std::mutex reportLock_;
  std::optional<std::string> mainCastCode_;
  std::optional<std::string> logSDK_;
  std::optional<std::string> collectionShareAudio_;
  std::shared_ptr<AudioDriver> audioDriver_ = std::make_shared<AudioDriver>();
};

// The setting of the cast-code server used when "updateServerUrl" names none.
inline constexpr char kDefaultServerURLKey[] = "VuduvizuDefaultServerURL";

}  // namespace vuduvizu_plugin
