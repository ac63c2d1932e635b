/*
 * Holds the state of the settings window and passes user choices on to the engine, the devices and
 * the SDK wrapper. Changes come from host messages, from the pages, from media events and from
 * engine syncs, and widgets learn of them through notifyListeners. Host messages are merged: an
 * absent or null optional key keeps the old value, and a wrong type throws SettingMessageError to
 * the caller. Engine work started through run() is detached, so the fields here change before that
 * work is done. The beauty view model is shared with the page and points back here with a raw
 * pointer that the destructor clears.
 */
#include "app/meeting/windows/settings/conf_setting_view_model.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "app/l10n/message_service.h"
#include "app/l10n/s.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/extras/conf_setting/zelk_ar_setting_view_model.h"
#include "app/meeting/model/config/voip_ab_test_config.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/meeting/model/data/conference.h"
#include "app/meeting/model/report/zelk_meeting_common_report.h"
#include "app/meeting/state/conf_engine_state_util.h"
#include "app/services/local_report.h"
#include "app/services/toast_util.h"
#include "app/shell/desktop_channel_manager.h"
#include "app/shell/device_manager.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr uint32_t kToastBackground = 0xFF434347;
constexpr char kNoiseReductionKey[] = "EnableNoiseReduction_v2";

template <class T>
void run(QCoro::Task<T>&& task) {
  engine::detach(std::move(task));
}

// A key counts as given when it is present and not null.
const Json* given(const Json& map, const char* key) {
  const auto it = map.find(key);
  // The pointer reaches into the given map and is good only while that map lives unchanged.
  return it == map.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void wrongType(const std::string& key, const char* expected) {
  // Gives texts such as: "volume" is not a number.
  throw SettingMessageError("\"" + key + "\" is not " + expected);
}

std::optional<std::string> textAt(const Json& map, const char* key) {
  const Json* v = given(map, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongType(key, "a text");
  return v->get<std::string>();
}

std::optional<bool> boolAt(const Json& map, const char* key) {
  const Json* v = given(map, key);
  if (!v) return std::nullopt;
  // Nothing is converted: a 1 or the text "true" throws instead of counting as true.
  if (!v->is_boolean()) wrongType(key, "a truth value");
  return v->get<bool>();
}

std::optional<double> numberAt(const Json& map, const char* key) {
  const Json* v = given(map, key);
  if (!v) return std::nullopt;
  // Whole numbers pass too, so a volume of 1 reads as 1.0.
  if (!v->is_number()) wrongType(key, "a number");
  return v->get<double>();
}

int64_t integerOf(const Json& value, const std::string& key) {
  // Stricter than numberAt: 2 passes, 2.0 is a floating-point value and throws.
  if (!value.is_number_integer()) wrongType(key, "an integer");
  return value.get<int64_t>();
}

void requireMap(const Json& map) {
  if (!map.is_object()) throw SettingMessageError("settings message is not a map");
}

VideoSettingTabIndex tabOf(int64_t number) {
  // Checked before the cast, which would otherwise make an enum value that no switch over the tabs
  // handles.
  if (number < 0 || number > 3)
    throw SettingMessageError("Unknown integer value: " + std::to_string(number));
  return static_cast<VideoSettingTabIndex>(number);
}

}  // namespace

std::optional<std::vector<VideoSettingTabIndex>> ConfSettingMessage::tabs(const Json& map,
                                                                          bool required) {
  const Json* list = given(map, "tab_kind_list");
  if (!list) {
    // Because a missing list throws here, a caller that passes required may dereference the result
    // directly.
    if (required) throw SettingMessageError("\"tab_kind_list\" is missing");
    return std::nullopt;
  }
  if (!list->is_array()) wrongType("tab_kind_list", "a list");
  std::vector<VideoSettingTabIndex> out;
  // One bad entry fails the whole list. An empty list is a valid result and differs from nullopt,
  // which means the key was not given.
  for (const Json& entry : *list) out.push_back(tabOf(integerOf(entry, "tab_kind_list")));
  return out;
}

std::optional<int64_t> ConfSettingMessage::curTab(const Json& map, bool required) {
  const Json* tab = given(map, "cur_tab");
  if (!tab) {
    if (required) throw SettingMessageError("\"cur_tab\" is missing");
    return std::nullopt;
  }
  // Only the type is checked here; applyCurTab checks the range through tabOf.
  return integerOf(*tab, "cur_tab");
}

std::optional<AudioDeviceTestStage> ConfSettingMessage::testStage(const Json& microphone) {
  // Expects the microphone section, not the whole message.
  const Json* stage = given(microphone, "test_stage");
  if (!stage) return std::nullopt;
  const int64_t n = integerOf(*stage, "test_stage");
  if (n < 0 || n > 3) throw SettingMessageError("Invalid enum value");
  return static_cast<AudioDeviceTestStage>(n);
}

const Json* ConfSettingMessage::section(const Json& map, const char* key) {
  const Json* value = given(map, key);
  // An absent section gives null, which callers read as no change; a section that is not a map
  // throws.
  if (value && !value->is_object()) wrongType(key, "a map");
  return value;
}

std::optional<std::string> ConfSettingMessage::text(const Json& map, const char* key) {
  return textAt(map, key);
}

std::optional<bool> ConfSettingMessage::flag(const Json& map, const char* key) {
  return boolAt(map, key);
}

std::optional<double> ConfSettingMessage::number(const Json& map, const char* key) {
  return numberAt(map, key);
}

namespace {

std::string nameOrFallback(const std::string& name) {
  // changeSelectTab compares the camera's name with this same text to learn that there is no
  // camera, so the fallback is more than something to display.
  return name.empty() ? ConfSettingViewModel::noDeviceText() : name;
}

ConfEngineVoipMain& mainEngine() { return *ConfEngineStateUtil::instance().voipMain; }

}  // namespace

bool ConfSettingViewModel::isEnglishWindow() {
  // rfind with position 0 looks at the start only, so "en" and "en_US" match while "zh" does not.
  return MessageService::instance().currentLocale().rfind("en", 0) == 0;
}

std::string ConfSettingViewModel::noDeviceText() {
  return S::current().conf_setting_no_usable_device();
}

std::shared_ptr<ConfSettingViewModel> ConfSettingViewModel::create(
    std::shared_ptr<ZelkArSettingViewModel> arSettingViewModel) {
  // Creation goes through this function because the callback and the listener registration below
  // need a shared pointer to the model, which a constructor cannot give out.
  std::shared_ptr<ConfSettingViewModel> model(new ConfSettingViewModel());
  model->arSettingViewModel = std::move(arSettingViewModel);
  model->speakerName = model->microphoneName = model->cameraName = noDeviceText();
  // A raw back pointer, to avoid a cycle of shared ownership; the destructor resets it.
  if (model->arSettingViewModel) model->arSettingViewModel->confSettingViewModel = model.get();
  auto& videoSetting = *ConfEngineStateUtil::instance().videoSetting;
  std::weak_ptr<ConfSettingViewModel> weak = model;
  // Held weakly, since the callback sits in a process-wide object and would otherwise keep the
  // model alive after its window.
  videoSetting.audioStateCallback = [weak](int64_t type, int64_t value) {
    if (auto self = weak.lock()) self->teklSDKAudioMediaStateChanged(type, value);
  };
  videoSetting.registerListener(model);
  return model;
}

ConfSettingViewModel::~ConfSettingViewModel() {
  // Reset only if it still points here: another settings model may have taken over the beauty
  // model.
  if (arSettingViewModel && arSettingViewModel->confSettingViewModel == this)
    arSettingViewModel->confSettingViewModel = nullptr;
  // The callback holds this model weakly; drop it so the next window's
  // model is the only one that hears the levels.
  ConfEngineStateUtil::instance().videoSetting->audioStateCallback = nullptr;
}

QCoro::Task<void> ConfSettingViewModel::init() {
  // Keeps the model alive over the co_awaits below, as the window may close while they wait.
  auto keep = shared_from_this();
  // Has to finish before the two values below are read, so that they come from the refreshed
  // config.
  co_await VoipABTestConfig::updateNoiseConfig();
  noiseReductionVisible = VoipABTestConfig::noise_reduction_visible();
  advanceReductionMode = VoipABTestConfig::advance_reduction_mode();
  noiseReductionTips.clear();
  const Json tips = VoipABTestConfig::asyncGetReductionModelTipsEx();
  // Entries that are not texts are skipped, and their language then gets the built-in tip in
  // getNoiseReductionTips.
  for (const auto& [key, value] : tips.items())
    if (value.is_string()) noiseReductionTips[key] = value.get<std::string>();
  hasNoiseReductionPref = co_await ZelkAppConfigStorage::getBoolValueIfKeyExist();
  // A stored choice wins; without one the switch starts out as advanceReductionMode says.
  onNoiseReduction_ =
      hasNoiseReductionPref
          ? co_await ZelkAppConfigStorage::getBoolValueFromUserSharePref(kNoiseReductionKey, false)
          : advanceReductionMode;
  notifyListeners();
}

void ConfSettingViewModel::applyTab(int tab) {
  curTab = tab;
  _refreshRenderState(tab);
  // The position is looked up in tabKindList, so a new list must be in place before this runs.
  // With a list of audio and beauty, beauty gets position 1; a tab that is not listed gets -1 and
  // no content is shown.
  const auto it =
      std::find(tabKindList.begin(), tabKindList.end(), static_cast<VideoSettingTabIndex>(tab));
  selectedTabPosition = it == tabKindList.end() ? -1 : static_cast<int>(it - tabKindList.begin());
}

void ConfSettingViewModel::_refreshRenderState(int tab) {
  const auto kind = static_cast<VideoSettingTabIndex>(tab);
  // The video and beauty tabs leave rendering as it is; any other tab stops it. Nothing is started
  // here.
  if (kind == VideoSettingTabIndex::tabIndexVideo || kind == VideoSettingTabIndex::tabIndexBeauty)
    return;
  if (arSettingViewModel) run(arSettingViewModel->stopeRender());
}

void ConfSettingViewModel::applyCurTab(int64_t number) {
  // Stored before tabOf checks it: with 7 the call throws, yet curTab stays 7 while the selected
  // position keeps its old value.
  curTab = static_cast<int>(number);
  applyTab(static_cast<int>(tabOf(number)));
}

void ConfSettingViewModel::applySpeaker(const Json& map) {
  const Json* speaker = ConfSettingMessage::section(map, "speaker");
  // No section means no change, and within a section each field is taken only if it is given. The
  // microphone is read the same way.
  if (!speaker) return;
  if (auto name = ConfSettingMessage::text(*speaker, "device_name"))
    speakerName = nameOrFallback(*name);
  if (auto volume = ConfSettingMessage::number(*speaker, "volume")) speakerVolume = *volume;
}

void ConfSettingViewModel::applyMicrophone(const Json& map) {
  const Json* microphone = ConfSettingMessage::section(map, "microphone");
  if (!microphone) return;
  if (auto name = ConfSettingMessage::text(*microphone, "device_name"))
    microphoneName = nameOrFallback(*name);
  if (auto volume = ConfSettingMessage::number(*microphone, "volume")) microphoneVolume = *volume;
  // The stage can come from the host as well as from the test methods below; the last one to set
  // it counts.
  if (auto stage = ConfSettingMessage::testStage(*microphone)) microphoneTestStage = *stage;
}

void ConfSettingViewModel::applyVideo(const Json& map) {
  const Json* video = ConfSettingMessage::section(map, "video");
  if (!video) return;
  // A video section needs the beauty model to be there; it is used without a null check.
  auto& ar = *arSettingViewModel;
  const auto id = ConfSettingMessage::text(*video, "device_id");
  // An id without a name only starts this init: the method then returns with the camera's name
  // unchanged and no notification.
  if (id) run(ar.init(*id));
  const auto name = ConfSettingMessage::text(*video, "device_name");
  if (!name) return;
  cameraName = nameOrFallback(*name);
  // The name is taken; the camera it names must come with it.
  if (!id) throw SettingMessageError("\"device_name\" without \"device_id\"");
  // Comes after init for the same id, and only when the name was given as well.
  ar.changeCameraDevID(*id);
  notifyListeners();
}

void ConfSettingViewModel::syncNativeDataFromNA(const Json& map) {
  // Nothing is rolled back: if a later key throws, the fields read before it stay changed and the
  // final notification is skipped.
  requireMap(map);
  // The list goes first because applyCurTab looks the current tab up in it.
  tabKindList = *ConfSettingMessage::tabs(map, true);
  applyCurTab(*ConfSettingMessage::curTab(map, true));
  applySpeaker(map);
  applyMicrophone(map);
  applyVideo(map);
  auto& ar = *arSettingViewModel;
  if (auto id = ConfSettingMessage::text(map, "confId")) confId = *id;
  // Handed on even when the message had no confId, so that both models hold the same value; isLive
  // is treated the same way.
  ar.confId = confId;
  if (auto on = ConfSettingMessage::flag(map, "isVideoConf")) isVideoConf = *on;
  if (auto on = ConfSettingMessage::flag(map, "isSupportBeauty")) isSupportBeauty = *on;
  if (auto on = ConfSettingMessage::flag(map, "isLive")) isLive = *on;
  ar.isLive = isLive;
  if (auto path = ConfSettingMessage::text(map, "arBgLocalPath")) {
    ar.arBgLocalPath = *path;
    ar.updateDefaultBgItem();
  }
  if (auto path = ConfSettingMessage::text(map, "arBgUserPath")) ar.setUserBgPath(*path);
  // Tests the stored flag, which may date from an earlier message. Without beauty support
  // isLocateBeauty is not even read.
  if (isSupportBeauty) {
    run(ar.startAR());
    if (auto locate = ConfSettingMessage::flag(map, "isLocateBeauty"))
      ar.changeSelectTabEx(*locate);
  }
  notifyListeners();
}

void ConfSettingViewModel::onReceivdChangeEventFromNA(const Json& map) {
  // Unlike in a sync, no key is required here; an empty map changes nothing and only notifies.
  requireMap(map);
  applySpeaker(map);
  applyMicrophone(map);
  if (const Json* autoMic = ConfSettingMessage::section(map, "auto_mic_volume"))
    if (auto on = ConfSettingMessage::flag(*autoMic, "auto_mic_volume_on")) autoMicVolumeOn = *on;
  applyVideo(map);
  // The key's presence is enough: a value of null or false stops rendering too.
  if (map.contains("closePannel")) run(arSettingViewModel->stopeRender());
  // As in a sync, the list is replaced before the current tab is looked up in it.
  if (auto tabs = ConfSettingMessage::tabs(map, false)) tabKindList = std::move(*tabs);
  if (auto tab = ConfSettingMessage::curTab(map, false)) applyCurTab(*tab);
  notifyListeners();
}

bool ConfSettingViewModel::changeSelectTab(VideoSettingTabIndex tab, QWidget* context) {
  const int position = static_cast<int>(tab);
  // Tapping the open tab counts as refused and leaves a running device test alone.
  if (curTab == position) return false;
  // Tests are stopped before the beauty checks below, so a tap that ends in a toast still ends
  // them.
  if (microphoneTestStage == AudioDeviceTestStage::stageRecording ||
      microphoneTestStage == AudioDeviceTestStage::stagePlaying)
    stopAudioInputTest();
  if (speakerTestStage == AudioDeviceTestStage::stagePlaying) stopAudioOutputTest();
  // Shows the stopped tests even if the tab is refused further down.
  notifyListeners();
  _refreshRenderState(position);
  const S s = S::current();
  if (tab == VideoSettingTabIndex::tabIndexBeauty) {
    if (!isSupportBeauty) {
      ToastUtil::showCommonToast(context, s.VideoConf_Not_Support_Beauty(), kToastBackground);
      return false;
    }
    // No camera is recognised by the fallback text, so cameraName must get exactly that text when
    // there is none.
    if (cameraName == noDeviceText()) {
      ToastUtil::showCommonToast(context, s.conf_tool_bar_menu_no_camera_detected(),
                                 kToastBackground);
      return false;
    }
    LocalReport::uploadLocalReport(ReportData{"20006.3.1", Json{{"id", confId}}, "click"});
  } else if (tab == VideoSettingTabIndex::tabIndexWatermark) {
    LocalReport::uploadLocalReport(ReportData{"20003.11.9",
                                              Json{{"id", confId},
                                                   {"entry", "1"},
                                                   {"rodezi", isVideoConf ? "1" : "0"},
                                                   {"switch", watermarkOn ? "0" : "1"}},
                                              "click"});
  }
  // curTab holds the kind's number and selectedTabPosition its place in the list; both change only
  // once the checks have passed.
  curTab = position;
  const auto it = std::find(tabKindList.begin(), tabKindList.end(), tab);
  selectedTabPosition = it == tabKindList.end() ? -1 : static_cast<int>(it - tabKindList.begin());
  // This notification makes the page build the new tab's content, so both fields must be set by
  // now.
  notifyListeners();
  return true;
}

void ConfSettingViewModel::closeWindow() {
  // Rendering and tests are told to stop before the host is asked to close. The window is not
  // closed here; that is left to the host's handling of the message.
  if (arSettingViewModel) run(arSettingViewModel->stopeRender());
  if (microphoneTestStage == AudioDeviceTestStage::stageRecording ||
      microphoneTestStage == AudioDeviceTestStage::stagePlaying)
    stopAudioInputTest();
  if (speakerTestStage == AudioDeviceTestStage::stagePlaying) stopAudioOutputTest();
  run(DesktopChannelManager::instance().sendMessage("closeWindow"));
}

void ConfSettingViewModel::clickMirror() {
  // Flipped first, so the model and the report below both see the new state.
  mirrorOn = !mirrorOn;
  notifyListeners();
  if (arSettingViewModel) arSettingViewModel->changeMirror(mirrorOn);
  LocalReport::uploadLocalReport(ReportData{
      "20003.9.25",
      Json{{"id", confId}, {"type", mirrorOn ? 0 : 1}, {"tab", 1}, {"source", isLive ? 1 : 0}},
      "click"});
}

void ConfSettingViewModel::updateMirror(bool on) {
  // Unlike clickMirror, this neither calls the beauty model nor sends a report.
  mirrorOn = on;
  notifyListeners();
}

// watermarkOn is not touched here; it changes when confEngineStateSyncEvent reads the conference's
// state, so the switch shows what the engine has.
void ConfSettingViewModel::clickWatermark() { mainEngine().setShareWatermark(!watermarkOn); }

void ConfSettingViewModel::setOnNoiseReduction(bool enable) {
  // The engine is told on every call, even for the value already held; listeners hear only of a
  // real change.
  mainEngine().setNoiseReductionEnable(enable);
  if (enable == onNoiseReduction_) return;
  onNoiseReduction_ = enable;
  notifyListeners();
}

void ConfSettingViewModel::setVolume(bool isInput, double percent) {
  // Percent becomes a fraction, 35 giving 0.35. It is not clamped, so the caller keeps it within 0
  // to 100.
  const double volume = percent / 100;
  if (isInput) {
    microphoneVolume = volume;
    DeviceManager::instance().setInputVolume(volume);
  } else {
    speakerVolume = volume;
    DeviceManager::instance().setOutputVolume(volume);
  }
  notifyListeners();
}

std::string ConfSettingViewModel::getNoiseReductionTips(bool isEnglish) const {
  const auto it = noiseReductionTips.find(isEnglish ? "en" : "zh");
  // Only a missing language falls back to the built-in text; a tip that was given as empty is
  // returned empty.
  return it == noiseReductionTips.end() ? S::current().noise_reduction_setting_tip() : it->second;
}

// None of the five test methods notifies, so the caller has to, as changeSelectTab does after
// stopping them. The stage is set before the SDK's task has done its work.
void ConfSettingViewModel::startAudioInputRecordingTest() {
  microphoneTestStage = AudioDeviceTestStage::stageRecording;
  // The speaker's stage is reset as well, so the two tests are not both shown as running.
  speakerTestStage = AudioDeviceTestStage::stageNone;
  run(ZelkTeklSdkWrapper::instance().startAudioInputRecordingTest());
}

void ConfSettingViewModel::startAudioInputPlayingTest() {
  // Returns to stageNone through stopAudioInputTest or through media event 10 below.
  microphoneTestStage = AudioDeviceTestStage::stagePlaying;
  run(ZelkTeklSdkWrapper::instance().startAudioInputPlayingTest());
}

void ConfSettingViewModel::stopAudioInputTest() {
  microphoneTestStage = AudioDeviceTestStage::stageNone;
  run(ZelkTeklSdkWrapper::instance().stopAudioInputTest());
}

void ConfSettingViewModel::startAudioOutputPlayingTest() {
  // The counterpart of the reset in startAudioInputRecordingTest: a speaker test clears the
  // microphone's stage.
  microphoneTestStage = AudioDeviceTestStage::stageNone;
  speakerTestStage = AudioDeviceTestStage::stagePlaying;
  run(ZelkTeklSdkWrapper::instance().startAudioOutputTest());
}

void ConfSettingViewModel::stopAudioOutputTest() {
  speakerTestStage = AudioDeviceTestStage::stageNone;
  run(ZelkTeklSdkWrapper::instance().stopAudioOutputTest());
}

void ConfSettingViewModel::teklSDKAudioMediaStateChanged(int64_t mediaEventType, int64_t value) {
  // Scales the value to 0 to 1: 60 gives 0.5, 150 is cut to 1 and a negative value to 0. Only
  // events 8 and 9 use the result.
  const double level = std::clamp(static_cast<double>(value) / 120.0, 0.0, 1.0);
  if (mediaEventType == 8) {
    speakerLevel = level;
  } else if (mediaEventType == 9) {
    microphoneLevel = level;
  } else if (mediaEventType == 10 && microphoneTestStage == AudioDeviceTestStage::stagePlaying) {
    // The recorded test clip has finished playing.
    microphoneTestStage = AudioDeviceTestStage::stageNone;
  }
  // Runs for any event type, also when no field has changed.
  notifyListeners();
}

void ConfSettingViewModel::confEngineStateSyncEvent() {
  const Conference* conference = ConfEngineBase::_getCurrentConf();
  // Without a current conference the watermark counts as off.
  watermarkOn = conference && conference->isOpenWatermark;
  const auto& camera = ZelkTeklSdkWrapper::instance().currentCamera;
  // Replaces a camera name that came from the host. A missing camera and one with an empty name
  // both give the fallback text, which makes changeSelectTab refuse the beauty tab.
  cameraName = camera && !camera->devName.empty() ? camera->devName : noDeviceText();
  notifyListeners();
}
