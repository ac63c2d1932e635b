#pragma once
// The app side of the RTC media engine plugin's channel "front_zkrtc_engine":
// one shared binding per engine. Calls complete with the plugin's answer;
// callbacks from the plugin are read, checked and handed to the observer.
//
// Results: std::optional<int64_t> is "int or null" (any other kind of answer
// is null); int64_t and std::string require that kind and throw
// RtcAnswerTypeError otherwise. A plugin error triple is RtcEngineError, no
// answer at all RtcEngineMissing; the binding neither catches nor retries.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/meeting/channels/tekl_sdk_wrapper/camera_device_info.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_records.h"
#include "platform/channels/encodable_value.h"
#include "platform/channels/method_channel.h"

inline constexpr char kZKRtcEngineChannel[] = "front_zkrtc_engine";
// The tag of the texture renderer's lines in the engine's own log.
inline constexpr char kTextureLogTag[] = "[FrontTextureRenderer]";

class ZelkTeklSdkObserver;

// The plugin answered with the error triple.
class RtcEngineError : public std::runtime_error {
 public:
  RtcEngineError(const std::string& method, channels::MethodError error);
  const channels::MethodError error;
};

// Nobody answered the call: the plugin is missing in this engine.
class RtcEngineMissing : public std::runtime_error {
 public:
  explicit RtcEngineMissing(const std::string& method);
};

class ZKRtcEngine {
 public:
  static ZKRtcEngine& instance();

  using IntOrNull = QCoro::Task<std::optional<int64_t>>;

  IntOrNull regist();
  IntOrNull unregist();
  // Installs the callback handler and keeps both, then asks the plugin.
  QCoro::Task<int64_t> createNativeCallback(std::function<void(const std::string&)> logCallback,
                                            std::shared_ptr<ZelkTeklSdkObserver> observer);
  QCoro::Task<std::optional<std::string>> getVersion();

  IntOrNull joinConf(ConfInfo info, int64_t roomId);
  IntOrNull makeCall(ConfInfo info, int64_t roomId, std::vector<UserInfoType> callees,
                     std::vector<CallStrategyInfo> strategies);
  IntOrNull addParty(int64_t callIndex, int64_t mediaFlag, std::string msgContext,
                     std::vector<UserInfoType> callees, std::vector<CallStrategyInfo> strategies);
  IntOrNull kickParty(int64_t callIndex, std::string msgContext,
                      std::vector<UserInfoType> callees);
  IntOrNull hangupCall(int64_t callIndex, std::string msgContext);
  IntOrNull cancelCall(int64_t callIndex, std::string msgContext);
  IntOrNull rejectCall(int64_t callIndex, std::string msgContext);
  IntOrNull releaseConf(int64_t callIndex, std::string msgContext);
  IntOrNull startServerRecord(int64_t callIndex, std::string recordUrl, std::string msgContext);
  IntOrNull stopServerRecord(int64_t callIndex, std::string msgContext);
  IntOrNull setServerMcuParams(int64_t callIndex, int64_t mcuType, ZKRtcServerMcuParams params);
  IntOrNull aigcToggle(int64_t callIndex, bool enableAigc);
  IntOrNull asrSubscribe(int64_t callIndex, bool enable, std::string msgContext);
  IntOrNull querySdkState(int64_t callIndex, int64_t queryType, std::string rezizodiviId);
  IntOrNull startRezizodivi(int64_t callIndex, std::string rezizodiviId);
  IntOrNull stopRezizodivi(int64_t callIndex, std::string rezizodiviId);
  IntOrNull videoStartContent(int64_t callIndex, ZKRtcContentType type, ContentParam param);
  IntOrNull videoChangeContentSource(int64_t callIndex, ZKRtcContentType type, ContentParam param);
  IntOrNull videoStopContent(int64_t callIndex, bool isContent2);
  IntOrNull videoSetLayout(int64_t callIndex, int64_t displayMode,
                           std::vector<ZKRtcVideoLayoutParam> params);
  // A null answer is an empty list.
  QCoro::Task<std::vector<ZKRtcConfPartyInfo>> getVideoConfPartySequence();
  QCoro::Task<int64_t> videoSetMute();
  QCoro::Task<int64_t> videoSetUnmute(int64_t devIndex, int64_t textureId);
  IntOrNull videoGetCameraDevNum();
  // Null for a null answer; the record's devIndex is the index asked for.
  QCoro::Task<std::optional<CameraDeviceInfo>> videoGetCameraDevInfo(int64_t devIndex);
  QCoro::Task<std::string> videoGetCurrentCameraDevId();
  IntOrNull videoSetCameraDev(int64_t devIndex);
  IntOrNull videoStartDeviceTest(int64_t devIndex, int64_t textureId);
  IntOrNull videoStopDeviceTest();
  QCoro::Task<int64_t> createTexture();
  IntOrNull audioSetMute(bool mute);
  QCoro::Task<int64_t> audioSetSpeakerMute(bool mute);
  QCoro::Task<int64_t> audioSetSpeakerOut(bool speaker);
  QCoro::Task<int64_t> audioSetEnhaceDenoiseStatus(bool enable);
  IntOrNull audioRestoreDevice(ZelkTeklAudioDeviceType type);
  IntOrNull audioSendDtmf(int64_t dtmfCode);
  IntOrNull audioStartRecordingDeviceTest();
  IntOrNull audioStopRecordingDeviceTest();
  IntOrNull audioStopRecordingAndStartPlayTest();
  IntOrNull audioStartPlaybackDeviceTest(std::string testAudioFilePath);
  IntOrNull audioStopPlaybackDeviceTest();
  QCoro::Task<int64_t> saveAudioMediaData(bool begin);
  QCoro::Task<int64_t> userFeedBackInfo(std::string straceId);
  QCoro::Task<int64_t> setImageSeg(std::string imagePath);
  QCoro::Task<int64_t> closeImageSeg();
  QCoro::Task<int64_t> setFaceDetect(std::string filterType, std::string filterTypeKey,
                                     double value);
  QCoro::Task<int64_t> closeFaceDetect();
  QCoro::Task<int64_t> startAR();
  QCoro::Task<int64_t> stopAR();
  // Sends nothing: this platform has no separate face switch.
  QCoro::Task<int64_t> enableFace(bool enable);
  // Not awaited; sends nothing once a log callback is held.
  void writeLogToSdk(const std::string& message);

  bool hasObserver() const { return observer_ != nullptr; }
  // Reads one callback and hands it on; throws what the reading or the
  // observer throws. The channel handler answers with that error.
  void dispatch(const channels::MethodCall& call);

 private:
  ZKRtcEngine();
  QCoro::Task<channels::EncodableValue> call(std::string method, channels::EncodableValue args);
  IntOrNull intOrNull(std::string method, channels::EncodableValue args = {});
  QCoro::Task<int64_t> requiredInt(std::string method, channels::EncodableValue args = {});

  channels::MethodChannel channel_;
  std::shared_ptr<ZelkTeklSdkObserver> observer_;
  std::function<void(const std::string&)> logCallback_;
};

// The texture renderer's log function: a line in the engine's own log.
void logI(const std::string& message);
