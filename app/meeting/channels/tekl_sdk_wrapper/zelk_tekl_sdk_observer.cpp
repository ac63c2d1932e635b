#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_observer.h"

#include "app/meeting/channels/tekl_sdk_wrapper/tekl_text.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/services/convert_utils.h"
#include "app/services/log_util.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// LogUtil writes the outer brackets.
constexpr char kTag[] = "ZelkTeklSdkWrapper][Callback";

ZelkTeklSdkWrapper& wrapper() { return ZelkTeklSdkWrapper::instance(); }

void warn(const std::string& text) { LogUtil::waring(kTag, text); }

std::string n(int64_t v) { return std::to_string(v); }

std::string renderLog(const RenderViewRef& view) {
  return view ? toString(view->renderType) : "null";
}

}  // namespace

void ZelkTeklSdkObserver::onPrintLog(const std::string&) {}

void ZelkTeklSdkObserver::onIncomingCall(int64_t callIndex, int64_t roomId,
                                         const std::string& userName) {
  warn("onIncomingCall callIndex:" + n(callIndex) + " roomId:" + n(roomId) +
       " userName:" + userName);
  wrapper().updateCallindexMaps(callIndex, roomId);
  wrapper().onIncomingCall(callIndex, roomId);
}

void ZelkTeklSdkObserver::onCallState(int64_t callIndex, int64_t roomId, int64_t callState,
                                      int64_t reasonValue) {
  const ZelkTeklCallStateType state = callStateFromPosition(callState);
  const ZelkTeklCallStateReasonType reason = parseValue(reasonValue);
  warn("[SDK Callback] onCallState callIndex:" + n(callIndex) + " roomId:" + n(roomId) +
       " type:" + toString(state) + " reason:" + toString(reason));
  auto& w = wrapper();
  if (state == ZelkTeklCallStateType::disconnected) {
    w.removeCallindexMaps(callIndex, roomId);
  } else {
    w.updateCallindexMaps(callIndex, roomId);
  }
  w.updateCallState(callIndex, state);
  w.fanOut([&](ZelkTeklSdkListener& l) { l.teklSDKCallStateChanged(roomId, state, reason); });
}

void ZelkTeklSdkObserver::onPartyState(int64_t callIndex, int64_t roomId,
                                       const std::string& userName, int64_t stateValue) {
  const ZelkTeklCallStateType state = callStateFromPosition(stateValue);
  warn("onPartyState callIndex:" + n(callIndex) + " roomId:" + n(roomId) +
       " userName:" + userName + " callStateType:" + toString(state));
  auto& w = wrapper();
  w.updateCallindexMaps(callIndex, roomId);
  const int64_t uid = StringUtil::toInt(userName);
  w.fanOut([&](ZelkTeklSdkListener& l) { l.teklSDKPartyStateChanged(roomId, uid, state); });
}

void ZelkTeklSdkObserver::onActiveSpeakerChanged(const std::vector<std::string>& names) {
  wrapper().fanOut([&](ZelkTeklSdkListener& l) { l.teklSpeakerChanged(names); });
}

void ZelkTeklSdkObserver::onAsrResultMsg(int64_t callIndex, const AsrResult& result) {
  const int64_t cid = wrapper().cidWithCallindex(callIndex);
  wrapper().fanOut([&](ZelkTeklSdkListener& l) { l.teklSDKAsrResultMsg(cid, result); });
}

void ZelkTeklSdkObserver::onAudioLocalSpeakInMute() {
  warn("onAudioLocalSpeakInMute");
  wrapper().fanOut([](ZelkTeklSdkListener& l) { l.teklAudioLocalSpeakInMute(); });
}

void ZelkTeklSdkObserver::onConfOperationCb(int64_t callIndex, int64_t operationType,
                                            int64_t operationState) {
  const int64_t cid = wrapper().cidWithCallindex(callIndex);
  const auto type = operationTypeFromValue(operationType);
  const auto state = operationStateFromValue(operationState);
  warn("[SDK Callback] onConfOperationCb cid:" + n(cid) + " opType:" + toString(type) +
       " opState:" + toString(state));
  wrapper().fanOut(
      [&](ZelkTeklSdkListener& l) { l.teklSDKConfOperationCallBack(cid, type, state); });
}

void ZelkTeklSdkObserver::onMainSpeakerChanged(const std::string& userName) {
  warn("onMainSpeakerChanged speakerUserName:" + userName);
  const int64_t uid = StringUtil::toInt(userName);
  wrapper().fanOut([&](ZelkTeklSdkListener& l) { l.teklMainSpeakerChanged(uid); });
}

void ZelkTeklSdkObserver::onNetworkStatus(int64_t serverType, int64_t status,
                                          const std::string& serverUrl) {
  warn("onNetworkStatus serverType:" + n(serverType) + " networkStatus:" + n(status) +
       " serverUrl:" + serverUrl);
  auto& w = wrapper();
  RtcServerStatus* server = nullptr;
  switch (networkTypeFromValue(serverType)) {
    case ZelkTeklNetworkType::signal: server = &w.signalStatus; break;
    case ZelkTeklNetworkType::mediaAudio: server = &w.audioStatus; break;
    case ZelkTeklNetworkType::mediaVideo: server = &w.videoStatus; break;
    case ZelkTeklNetworkType::unkonw: break;
  }
  if (server) *server = RtcServerStatus{serverUrl, status};
  w.fanOut([&](ZelkTeklSdkListener& l) { l.teklSdkNetworkStatus(status); });
}

void ZelkTeklSdkObserver::onRezizodiviEventCb(int64_t callIndex, bool isStart,
                                              const std::string& ccInfo) {
  warn("onRezizodiviEventCb callIndex:" + n(callIndex) + " isStart:" + teklText(isStart) +
       " ccinfo:" + ccInfo);
  const int64_t cid = wrapper().cidWithCallindex(callIndex);
  wrapper().fanOut([&](ZelkTeklSdkListener& l) {
    if (isStart) {
      l.teklSDKRezizodiviStartEvent(cid, ccInfo);
    } else {
      l.teklSDKRezizodiviStopEvent(cid, ccInfo);
    }
  });
}

void ZelkTeklSdkObserver::onQueryStateCb(int64_t callIndex, int64_t queryType, bool isExist,
                                         const std::string& ccInfo) {
  const auto type = queryTypeFromValue(queryType);
  warn("onQueryStateCb callIndex:" + n(callIndex) + " queryType:" + toString(type) +
       " isExist:" + teklText(isExist) + " ccInfo:" + ccInfo);
  wrapper().fanOut([&](ZelkTeklSdkListener& l) { l.teklSDKQueryState(type, isExist, ccInfo); });
}

void ZelkTeklSdkObserver::onRegistState(int64_t regState) {
  warn("onRegistState regState:" + n(regState));
  wrapper().sdkRegisterState = regState;
}

namespace {
// The second engine's render callbacks belong to its own listeners only; no
// render view of this engine is touched.
void raiseSecondaryRender(ZelkTeklSdkWrapper& w) {
  w.secondaryListeners.forEach(
      [](ZelkSecondarySDKListener& l) { l.teklSecondaryVideoMediaRemoteRenderState(); });
}
}  // namespace

void ZelkTeklSdkObserver::onVideoMediaRemoteRenderState(const RenderParam& param, bool isStart) {
  auto& w = wrapper();
  if (param.isSecondEngine) {
    raiseSecondaryRender(w);
    return;
  }
  RenderViewRef view = w.updateRenderview(param);
  warn("[videoStream] onVideoMediaRemoteRenderState type:" + renderLog(view) +
       " userName:" + param.userName + " isStart:" + teklText(isStart) +
       " textureId:" + n(param.textureId) + " videoWidth:" + n(param.videoWidth) +
       " videoHeight:" + n(param.videoHeight));
  if (!view) {
    w.fanOut([](ZelkTeklSdkListener& l) { l.teklVideoFrameNeedToUpdate(); });
  } else if (isStart) {
    view->isRendering = true;
    w.fanOut([&](ZelkTeklSdkListener& l) { l.teklVideoFrameStart(view); });
  } else {
    view->isRendering = false;
    w.fanOut([&](ZelkTeklSdkListener& l) { l.teklVideoFrameStop(view); });
  }
}

void ZelkTeklSdkObserver::onVideoMediaRemoteRenderUserChanged(const RenderParam& param) {
  auto& w = wrapper();
  if (param.isSecondEngine) {
    raiseSecondaryRender(w);
    return;
  }
  RenderViewRef view = w.updateRenderview(param);
  warn("[videoStream] user changed:" + renderLog(view) + " userName:" + param.userName +
       " textureId:" + n(param.textureId) + " videoWidth:" + n(param.videoWidth) +
       " videoHeight:" + n(param.videoHeight));
  if (view) {
    view->isRendering = true;
    w.fanOut([&](ZelkTeklSdkListener& l) { l.teklVideoFrameStart(view); });
  }
}

void ZelkTeklSdkObserver::onVideoMediaLocalRenderStart(int64_t width, int64_t height) {
  auto self = ZelkTeklSdkWrapper::shared();
  RenderViewRef view = self->queryRenderView(self->localTextureId);
  if (view) {
    view->explicitFrameSize = TextureSize{static_cast<double>(width), static_cast<double>(height)};
  }
  // The mirror follows a preference read; the callback does not wait for it.
  engine::detach([](std::shared_ptr<ZelkTeklSdkWrapper> w, RenderViewRef v) -> QCoro::Task<void> {
    const bool mirror = w->arSettings.videoMirrorSwitch ? co_await w->arSettings.videoMirrorSwitch()
                                                        : true;
    w->changeLocalPreviewMirror(mirror);
    if (v) w->fanOut([&](ZelkTeklSdkListener& l) { l.teklVideoFrameStart(v); });
  }(self, view));
}

void ZelkTeklSdkObserver::onFrameResolutionChanged(int64_t textureId, int64_t width,
                                                   int64_t height) {
  warn("[videoStream]onFrameResolutionChanged textureId:" + n(textureId) + " width:" + n(width) +
       " height:" + n(height));
  auto& w = wrapper();
  RenderViewRef view = w.queryRenderView(textureId);
  if (!view) return;
  view->explicitFrameSize = TextureSize{static_cast<double>(width), static_cast<double>(height)};
  w.fanOut([](ZelkTeklSdkListener& l) { l.teklVideoFrameSizeDidChanged(); });
}

void ZelkTeklSdkObserver::onVideoMediaContentStateCallback(const ContentCbParam& param) {
  warn("onVideoMediaContentStateCallback  param:" + toString(param));
  wrapper().fanOut(
      [&](ZelkTeklSdkListener& l) { l.teklSDKVideoMediaContentStateCallback(param); });
}

void ZelkTeklSdkObserver::onVideoMediaForceStatus(const ZKRtcForceParam& param, bool forced) {
  warn("onVideoMediaForceStatus param:{operatorUserName: " + param.operatorUserName +
       ", objectUserName: " + param.objectUserName + "} flag:" + teklText(forced));
  const int64_t uid = StringUtil::toInt(param.objectUserName);
  StringUtil::toInt(param.operatorUserName);
  wrapper().fanOut([&](ZelkTeklSdkListener& l) {
    if (forced) {
      l.teklSDKVideoMediaForce(uid);
    } else {
      l.teklSDKVideoMediaUnForce(uid);
    }
  });
}

void ZelkTeklSdkObserver::onVideoMediaStatics(const std::string& text) {
  wrapper().fanOut([&](ZelkTeklSdkListener& l) {
    l.teklSDKVideoStateReport(text, ZelkTeklSDKTraceType::videoMediaInfo);
  });
}

void ZelkTeklSdkObserver::onAudioMediaStatics(const std::string& text) {
  wrapper().fanOut([&](ZelkTeklSdkListener& l) {
    l.teklSDKVideoStateReport(text, ZelkTeklSDKTraceType::audioMediaInfo);
  });
}

void ZelkTeklSdkObserver::onAudioMediaState(int64_t eventType, int64_t value) {
  wrapper().fanOut(
      [&](ZelkTeklSdkListener& l) { l.teklSDKAudioMediaStateChanged(eventType, value); });
}

void ZelkTeklSdkObserver::onAudioMediaStatisticsInfo(const ZKRtcAudioStatistics& statistics) {
  wrapper().fanOut(
      [&](ZelkTeklSdkListener& l) { l.teklSDKMediaStatisticsInfoChanged(statistics); });
}

void ZelkTeklSdkObserver::onOrderListChanged(int64_t callIndex) {
  warn("onOrderListChanged callIndex:" + n(callIndex));
  const int64_t cid = wrapper().cidWithCallindex(callIndex);
  wrapper().fanOut([&](ZelkTeklSdkListener& l) { l.teklOrderListChanged(cid); });
}

void ZelkTeklSdkObserver::onVideoMediaCameraOpenFailed(const std::string& captureId,
                                                       int64_t status) {
  LogUtil::error(kTag,
                 "onVideoMediaCameraOpenFailed uniqueId:" + captureId + " errorCode:" + n(status));
}

void ZelkTeklSdkObserver::onARSetupResult(bool isSuccess) {
  if (!isSuccess) return;
  auto self = ZelkTeklSdkWrapper::shared();
  engine::detach(self->startAR());
  engine::detach([](std::shared_ptr<ZelkTeklSdkWrapper> w) -> QCoro::Task<void> {
    const bool beauty = w->arSettings.beautySwitch ? co_await w->arSettings.beautySwitch() : false;
    engine::detach(w->enableFace(beauty));
    if (w->arSettings.initLastSetting) co_await w->arSettings.initLastSetting();
  }(self));
}

void ZelkTeklSdkObserver::onARError(const std::string& msg) {
  LogUtil::error(kTag, "onARError errorMsg:" + msg);
}

void ZelkTeklSdkObserver::onARReleased() { engine::detach(ZelkTeklSdkWrapper::shared()->stopAR()); }
