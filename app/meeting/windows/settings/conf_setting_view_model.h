#pragma once
// The settings window's state: its tabs, the audio devices with their
// volumes, levels and tests, the camera, mirror, shared watermark and noise
// reduction. It is fed by the host's two settings messages, by the main
// meeting engine's relay (audio levels, camera, conference copy) and by the
// window's controls; it drives the paired AR holder of the beauty tab.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/meeting/extras/conf_setting/setting_change_notifier.h"
#include "app/meeting/state/conf_engine_base.h"

class QWidget;
class ZelkArSettingViewModel;

// Positions are what the host sends as "tab_kind_list" and "cur_tab".
enum class VideoSettingTabIndex { tabIndexAudio, tabIndexVideo, tabIndexWatermark, tabIndexBeauty };
enum class AudioDeviceTestStage { stageNone, stageRecording, stagePlaying, stageNoDevice };

// A settings message of the host that cannot be applied. What the message
// applied before the bad value stays; nothing after it is applied.
class SettingMessageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Typed reads of the host's settings messages. An absent or null key gives
// nothing; a value of another type raises SettingMessageError.
struct ConfSettingMessage {
  using Json = nlohmann::ordered_json;
  // "tab_kind_list" and "cur_tab"; `required` raises for an absent key.
  static std::optional<std::vector<VideoSettingTabIndex>> tabs(const Json& map, bool required);
  static std::optional<int64_t> curTab(const Json& map, bool required);
  // "test_stage" of the microphone's map.
  static std::optional<AudioDeviceTestStage> testStage(const Json& microphone);
  static const Json* section(const Json& map, const char* key);
  static std::optional<std::string> text(const Json& map, const char* key);
  static std::optional<bool> flag(const Json& map, const char* key);
  static std::optional<double> number(const Json& map, const char* key);
};

class ConfSettingViewModel : public SettingChangeNotifier,
                             public ConfEngineEventListener,
                             public std::enable_shared_from_this<ConfSettingViewModel> {
 public:
  // Made as a shared object: the engine-sync object holds it weakly.
  static std::shared_ptr<ConfSettingViewModel> create(
      std::shared_ptr<ZelkArSettingViewModel> arSettingViewModel);
  ~ConfSettingViewModel() override;

  std::shared_ptr<ZelkArSettingViewModel> arSettingViewModel;
  std::vector<VideoSettingTabIndex> tabKindList{VideoSettingTabIndex::tabIndexAudio};
  int curTab = 0;
  int selectedTabPosition = 0;
  std::string speakerName;
  std::string microphoneName;
  std::string cameraName;
  double speakerVolume = 0;
  double microphoneVolume = 0;
  double speakerLevel = 0;
  double microphoneLevel = 0;
  AudioDeviceTestStage speakerTestStage = AudioDeviceTestStage::stageNone;
  AudioDeviceTestStage microphoneTestStage = AudioDeviceTestStage::stageNone;
  bool autoMicVolumeOn = true;
  bool mirrorOn = false;
  bool watermarkOn = false;
  bool isVideoConf = false;
  bool isSupportBeauty = false;
  bool isLive = false;
  std::string confId = "0";
  bool pointerOnSlider = false;
  bool noiseReductionVisible = false;
  bool advanceReductionMode = false;
  bool hasNoiseReductionPref = false;
  std::map<std::string, std::string> noiseReductionTips;

  bool onNoiseReduction() const { return onNoiseReduction_; }
  // Tells the main engine every time; stores and notifies only a change.
  void setOnNoiseReduction(bool enable);

  QCoro::Task<void> init();
  // Both apply the message key by key and raise SettingMessageError at the
  // first value that does not fit; listeners then hear nothing.
  void syncNativeDataFromNA(const nlohmann::ordered_json& map);
  void onReceivdChangeEventFromNA(const nlohmann::ordered_json& map);

  // True when the window switched to `tab`; `context` places the toasts.
  bool changeSelectTab(VideoSettingTabIndex tab, QWidget* context);
  void closeWindow();
  void clickMirror();
  void updateMirror(bool on);
  void clickWatermark();
  void setVolume(bool isInput, double percent);
  std::string getNoiseReductionTips(bool isEnglish) const;

  // The device tests; they do not notify (the audio page redraws itself).
  void startAudioInputRecordingTest();
  void startAudioInputPlayingTest();
  void stopAudioInputTest();
  void startAudioOutputPlayingTest();
  void stopAudioOutputTest();

  void teklSDKAudioMediaStateChanged(int64_t mediaEventType, int64_t value);
  void confEngineStateSyncEvent() override;

  // The fallback text of a device without a name.
  static std::string noDeviceText();
  // Whether the window speaks English (its locale's language is "en").
  static bool isEnglishWindow();

 private:
  ConfSettingViewModel() = default;
  void applyTab(int tab);
  // "cur_tab": the number is taken, then named in the four-tab table.
  void applyCurTab(int64_t number);
  void applySpeaker(const nlohmann::ordered_json& map);
  void applyMicrophone(const nlohmann::ordered_json& map);
  void applyVideo(const nlohmann::ordered_json& map);
  void _refreshRenderState(int tab);

  bool onNoiseReduction_ = true;
};
