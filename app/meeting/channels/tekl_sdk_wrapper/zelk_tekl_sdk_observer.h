#pragma once
// Receives the RTC engine's callbacks once the binding has read them, keeps
// the engine wrapper's call maps, states and views up to date and fans each
// event out to the wrapper's listeners. It keeps no state of its own; the
// operations are virtual so that tests can watch what the binding hands on.
#include <cstdint>
#include <string>
#include <vector>

#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_records.h"

class ZelkTeklSdkObserver {
 public:
  virtual ~ZelkTeklSdkObserver() = default;

  virtual void onPrintLog(const std::string& text);
  virtual void onFrameResolutionChanged(int64_t textureId, int64_t width, int64_t height);
  virtual void onIncomingCall(int64_t callIndex, int64_t roomId, const std::string& userName);
  // Throws RtcCallStateRangeError for a state outside 0 to 4.
  virtual void onCallState(int64_t callIndex, int64_t roomId, int64_t callState, int64_t reason);
  virtual void onPartyState(int64_t callIndex, int64_t roomId, const std::string& userName,
                            int64_t state);
  virtual void onActiveSpeakerChanged(const std::vector<std::string>& names);
  virtual void onAsrResultMsg(int64_t callIndex, const AsrResult& result);
  virtual void onAudioLocalSpeakInMute();
  virtual void onConfOperationCb(int64_t callIndex, int64_t operationType,
                                 int64_t operationState);
  virtual void onMainSpeakerChanged(const std::string& userName);
  virtual void onNetworkStatus(int64_t serverType, int64_t status, const std::string& serverUrl);
  virtual void onRezizodiviEventCb(int64_t callIndex, bool isStart, const std::string& ccInfo);
  virtual void onQueryStateCb(int64_t callIndex, int64_t queryType, bool isExist,
                              const std::string& ccInfo);
  virtual void onRegistState(int64_t regState);
  virtual void onVideoMediaRemoteRenderState(const RenderParam& param, bool isStart);
  virtual void onVideoMediaRemoteRenderUserChanged(const RenderParam& param);
  virtual void onVideoMediaLocalRenderStart(int64_t width, int64_t height);
  virtual void onVideoMediaContentStateCallback(const ContentCbParam& param);
  virtual void onVideoMediaForceStatus(const ZKRtcForceParam& param, bool forced);
  virtual void onVideoMediaStatics(const std::string& text);
  virtual void onAudioMediaStatics(const std::string& text);
  virtual void onAudioMediaState(int64_t eventType, int64_t value);
  virtual void onAudioMediaStatisticsInfo(const ZKRtcAudioStatistics& statistics);
  virtual void onOrderListChanged(int64_t callIndex);
  virtual void onVideoMediaCameraOpenFailed(const std::string& captureId, int64_t status);
  virtual void onARSetupResult(bool isSuccess);
  virtual void onARError(const std::string& msg);
  virtual void onARReleased();
};
