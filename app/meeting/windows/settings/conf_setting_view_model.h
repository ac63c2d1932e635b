#pragma once
// The settings window's state: its tabs, the audio devices with their
// volumes, levels and tests, the camera, mirror, shared watermark and noise
// reduction. It is fed by the host's two settings messages, by the main
// meeting engine's relay (audio levels, camera, conference copy) and by the
// window's controls; it drives the paired AR holder of the beauty tab.
#include <qcoro/qcorotask.h>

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

// A settings message of the host that cannot be applied. Nothing of the
// message is applied when it is raised.
class SettingMessageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// One settings message of the host, read and checked whole before any of it
// is applied.
struct ConfSettingMessage {
  struct Audio {
    std::optional<std::string> name;
    std::optional<double> volume;
    std::optional<AudioDeviceTestStage> stage;
  };
  struct Video {
    std::optional<std::string> id;
    std::optional<std::string> name;
  };
  std::optional<std::vector<VideoSettingTabIndex>> tabs;
  std::optional<int> curTab;
  std::optional<Audio> speaker;
  std::optional<Audio> microphone;
  std::optional<Video> video;
  std::optional<bool> autoMicVolumeOn;
  bool closePannel = false;
  std::optional<std::string> confId;
  std::optional<bool> isVideoConf;
  std::optional<bool> isSupportBeauty;
  std::optional<bool> isLive;
  std::optional<bool> isLocateBeauty;
  std::optional<std::string> arBgLocalPath;
  std::optional<std::string> arBgUserPath;

  // The snapshot ("conf_setting_sync_event") must carry the tabs; a change
  // ("conf_setting_change_event") carries what changed. Raises
  // SettingMessageError for a message that does not fit.
  static ConfSettingMessage read(const nlohmann::ordered_json& map, bool snapshot);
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
  // Both raise SettingMessageError, having applied nothing, for a message
  // that does not fit the formats of the host's settings messages.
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
  // Speaker, microphone and camera, the same in both messages.
  void applyDevices(const ConfSettingMessage& patch);
  void _refreshRenderState(int tab);

  bool onNoiseReduction_ = true;
};
