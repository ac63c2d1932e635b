#pragma once
// What the RTC engine wrapper tells the meeting services and views. Every
// operation has an empty default, so a listener implements only what it needs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_types.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_records.h"

class ZelkVideoRenderView;
using RenderViewRef = std::shared_ptr<ZelkVideoRenderView>;

class ZelkTeklSdkListener {
 public:
  virtual ~ZelkTeklSdkListener() = default;
  virtual void teklSdkCreateComplete() {}
  virtual void teklSDKCallStateChanged(int64_t /*cid*/, ZelkTeklCallStateType,
                                       ZelkTeklCallStateReasonType) {}
  virtual void teklSDKPartyStateChanged(int64_t /*cid*/, int64_t /*uid*/, ZelkTeklCallStateType) {}
  virtual void teklSDKUDPProbeFailed() {}
  virtual void teklSDKMediaStatisticsInfoChanged(const ZKRtcAudioStatistics&) {}
  virtual void teklSDKVideoStateReport(const std::string& /*statistics*/, ZelkTeklSDKTraceType) {}
  virtual void teklSDKAudioMediaStateChanged(int64_t /*eventType*/, int64_t /*value*/) {}
  virtual void teklSDKVideoMediaForce(int64_t /*uid*/) {}
  virtual void teklSDKVideoMediaUnForce(int64_t /*uid*/) {}
  virtual void teklSDKVideoMediaContentStateCallback(const ContentCbParam&) {}
  virtual void teklSDKQueryState(ZelkTeklQueryType, bool /*exists*/, const std::string& /*cc*/) {}
  virtual void teklSDKRezizodiviStartEvent(int64_t /*cid*/, const std::string& /*ccInfo*/) {}
  virtual void teklSDKRezizodiviStopEvent(int64_t /*cid*/, const std::string& /*ccInfo*/) {}
  virtual void teklSdkNetworkStatus(int64_t /*status*/) {}
  virtual void teklMainSpeakerChanged(int64_t /*uid*/) {}
  virtual void teklSpeakerChanged(const std::vector<std::string>& /*userNames*/) {}
  virtual void teklOrderListChanged(int64_t /*cid*/) {}
  virtual void teklSDKConfOperationCallBack(int64_t /*cid*/, ZelkTeklOperationType,
                                            ZelkTeklOperationState) {}
  virtual void teklAudioLocalSpeakInMute() {}
  virtual void teklSDKAsrResultMsg(int64_t /*cid*/, const AsrResult&) {}
  virtual void teklVideoFrameStart(const RenderViewRef&) {}
  virtual void teklVideoFrameStop(const RenderViewRef&) {}
  virtual void teklVideoFrameNeedToUpdate() {}
  virtual void teklVideoFrameSizeDidChanged() {}
  virtual void teklCurrentCameraDidChanged() {}
};

// Render callbacks of the second engine end here, and nothing is delivered.
class ZelkSecondarySDKListener {
 public:
  virtual ~ZelkSecondarySDKListener() = default;
  virtual void teklSecondaryVideoMediaRemoteRenderState() {}
};
