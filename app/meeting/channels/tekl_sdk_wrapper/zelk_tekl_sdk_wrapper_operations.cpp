// The wrapper's engine operations: each builds its log text and hands a body
// to the gate; the body looks the call index up when it runs (after any wait).
#include <cstdio>
#include <filesystem>

#include "app/meeting/channels/tekl_sdk_wrapper/tekl_text.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_wrapper.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_engine.h"
#include "app/services/base_wrapper_command.h"
#include "app/services/json_params.h"
#include "app/services/settings_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/future.h"
#include "platform/engine/uncaught_errors.h"

namespace {

// Values for the waitKind of callOperation. The enum is unscoped so that it converts to that int;
// none matches neither test there, and the body runs without a wait.
enum Wait { none = 0, connected = 1, connectedOnly = 2 };

using Result = QCoro::Task<std::optional<int64_t>>;

ZKRtcEngine& rtc() { return ZKRtcEngine::instance(); }

// Renders a channel value as JSON text for the log names built below.
std::string mapText(const channels::EncodableValue& value) {
  return bounded_json::dump(fromEncodable(value));
}

std::string calleesText(const std::vector<UserInfoType>& callees, const char* separator) {
  std::string out;
  for (size_t i = 0; i < callees.size(); ++i) {
    if (i) out += separator;
    out += mapText(UserInfoTypeToMap(callees[i]));
  }
  return out;
}

std::string contentTypeText(ZKRtcContentType type) {
  return type == ZKRtcContentType::screen ? "ZKRtcContentType.screen"
                                          : "ZKRtcContentType.application";
}

// Some binding calls answer a plain integer, while the gate expects one that may be null. This
// wrapper bridges the two; the value passes through unchanged.
QCoro::Task<std::optional<int64_t>> asOptional(QCoro::Task<int64_t> task) {
  co_return co_await std::move(task);
}

// A result known before anything is sent.
QCoro::Task<std::optional<int64_t>> immediate(std::optional<int64_t> value) { co_return value; }

}  // namespace

// The common path of operations on an existing call: the gate runs the operation, which waits if
// asked, turns cid into the engine's call index and passes it to the body. The waits are part of
// the operation, so they take place inside the gate.
Result ZelkTeklSdkWrapper::callOperation(std::string name, std::optional<int64_t> cid,
                                         std::function<Result(int64_t)> body, int waitKind) {
  auto self = shared_from_this();
  // A coroutine lambda reads its captures from the closure, not from its own frame. The gate
  // therefore has to keep this operation alive until its task is finished; that also keeps body
  // alive, which may be such a lambda itself, as in sdkRejectCall.
  std::function<Result()> operation = [self, cid, body = std::move(body), waitKind]() -> Result {
    if (waitKind == connected) co_await self->waitConnectedLock(cid);
    // waitConnectedLockOnly needs a definite call, so a null cid skips this wait;
    // waitConnectedLock above accepts the optional as it is.
    if (waitKind == connectedOnly && cid) co_await self->waitConnectedLockOnly(*cid);
    // The lookup must stay below the waits. sdkJoinConf and sdkMakeCall store an index only after
    // the engine has answered, so one read earlier could miss a call that is just being set up.
    const int64_t index = self->callindexWithCid(cid);
    auto task = body(index);
    co_return co_await std::move(task);
  };
  auto task = invokeSDKOperation(std::move(operation), std::move(name));
  co_return co_await std::move(task);
}

// Expects the answer of a join or a call. With sdkRegisterState 1, -6 reaches the listeners; with
// any other state, or with a null answer, nothing happens.
void ZelkTeklSdkWrapper::teklSDKUDPProbeFailed(std::optional<int64_t> answer) {
  // Unregistered, -6 is the engine's not-registered answer, not a probe failure.
  if (answer == -6 && sdkRegisterState == 1) {
    fanOut([](ZelkTeklSdkListener& l) { l.teklSDKUDPProbeFailed(); });
  }
}

// Passes connected, so the switch is sent after waitConnectedLock returns, with the index valid at
// that time.
Result ZelkTeklSdkWrapper::aigcToggle(int64_t cid, bool enableAigc) {
  return callOperation(
      "aigcToggle cid:" + std::to_string(cid) + " enableAigc:" + teklText(enableAigc) +
          " msgContext:",
      cid, [enableAigc](int64_t index) { return rtc().aigcToggle(index, enableAigc); },
      connected);
}

// Does not use callOperation, because there is no call index yet: the engine's answer is the new
// index. Inside the gate it first waits for the disconnected state, then joins, and the index is
// stored under cid for later operations.
Result ZelkTeklSdkWrapper::sdkJoinConf(int64_t cid, ConfInfo confInfo) {
  auto self = shared_from_this();
  // Detached, so the join neither waits for the recording nor fails with it. No order between the
  // two engine calls may be assumed.
  engine::detach(beginAudioRecorder(cid));
  std::function<Result()> body = [self, cid, confInfo]() -> Result {
    co_await self->waitDisconnectedLock();
    auto join = rtc().joinConf(confInfo, cid);
    co_return co_await std::move(join);
  };
  auto task = invokeSDKOperation(std::move(body), "sdkJoinConf cid: " + std::to_string(cid) + "}");
  const std::optional<int64_t> answer = co_await std::move(task);
  // Index 0 is valid. An answer of 3 is stored for this cid, while null or a negative code leaves
  // the maps as they were.
  if (answer && *answer >= 0) updateCallindexMaps(*answer, cid);
  teklSDKUDPProbeFailed(answer);
  co_return answer;
}

// Starts a call in the same way as sdkJoinConf, with roomId in the place of cid: wait for the
// disconnected state, make the call, store the index from the answer.
Result ZelkTeklSdkWrapper::sdkMakeCall(std::vector<UserInfoType> callees, ConfInfo confInfo,
                                       int64_t roomId, std::vector<CallStrategyInfo> strategies) {
  // Nobody to call turns this into a plain join. It has to return before the detach below, since
  // sdkJoinConf starts the recorder itself and it would otherwise be started twice.
  if (callees.empty()) {
    auto join = sdkJoinConf(roomId, std::move(confInfo));
    co_return co_await std::move(join);
  }
  auto self = shared_from_this();
  engine::detach(beginAudioRecorder(roomId));
  std::function<Result()> body = [self, callees, confInfo, roomId, strategies]() -> Result {
    co_await self->waitDisconnectedLock();
    auto call = rtc().makeCall(confInfo, roomId, callees, strategies);
    co_return co_await std::move(call);
  };
  auto task = invokeSDKOperation(std::move(body), "sdkMakeCall roomId:" + std::to_string(roomId));
  const std::optional<int64_t> answer = co_await std::move(task);
  if (answer && *answer >= 0) updateCallindexMaps(*answer, roomId);
  teklSDKUDPProbeFailed(answer);
  co_return answer;
}

// Appears in the log as addParty, the name of the engine call, not under the method's own name.
Result ZelkTeklSdkWrapper::sdkAddMembers(std::vector<UserInfoType> callees, int64_t cid,
                                         ZelkTeklSdkMediaFlag flag, std::string msgContext,
                                         std::vector<CallStrategyInfo> strategies) {
  const std::string name = "addParty cid:" + std::to_string(cid) + " msgContext: " + msgContext +
                           " calleeList:[" + calleesText(callees, ", ") + "] mediaFlag:" +
                           (flag == ZelkTeklSdkMediaFlag::audio ? "ZelkTeklSdkMediaFlag.audio"
                                                                : "ZelkTeklSdkMediaFlag.video");
  // This is a plain function that returns a task, so its parameters end when it returns. The
  // lambda must copy what it needs, because the gate may run it later; the same holds for the
  // other lambdas here.
  return callOperation(name, cid, [=](int64_t index) {
    return rtc().addParty(index, mediaFlagValue(flag), msgContext, callees, strategies);
  });
}

Result ZelkTeklSdkWrapper::sdkKickParty(int64_t cid, std::string msgContext,
                                        std::vector<UserInfoType> userInfos) {
  return callOperation(
      "sdkKickParty cid:" + std::to_string(cid) + " userInfos:" + calleesText(userInfos, ","),
      cid, [=](int64_t index) { return rtc().kickParty(index, msgContext, userInfos); });
}

Result ZelkTeklSdkWrapper::sdkHangupCall(std::optional<int64_t> cid, std::string msgContext) {
  // Answered here without entering the gate, so a missing cid leaves no operation behind.
  if (!cid) return immediate(kTeklMissingArgument);
  return callOperation("sdkHangupCall cid:" + std::to_string(*cid) + " msgContext: " + msgContext,
                       cid, [msgContext](int64_t index) { return rtc().hangupCall(index, msgContext); });
}

// A call without an engine index is reported as done with 0, so declining an invitation the engine
// does not know is no error to the caller.
Result ZelkTeklSdkWrapper::sdkRejectCall(int64_t cid, std::string msgContext) {
  return callOperation("sdkRejectCall cid:" + std::to_string(cid) + " msgContext: " + msgContext,
                       cid, [msgContext](int64_t index) -> Result {
                         // The engine never saw this call: nothing to reject.
                         if (index < 0) co_return 0;
                         co_return co_await rtc().rejectCall(index, msgContext);
                       });
}

Result ZelkTeklSdkWrapper::sdkCancelCall(int64_t cid, std::string msgContext) {
  return callOperation("sdkCancelCall cid:" + std::to_string(cid) + " msgContext: " + msgContext,
                       cid, [msgContext](int64_t index) { return rtc().cancelCall(index, msgContext); });
}

Result ZelkTeklSdkWrapper::sdkReleaseConf(int64_t cid, std::string msgContext) {
  return callOperation(
      "sdkReleaseConf cid:" + std::to_string(cid) + " msgContext: " + msgContext, cid,
      [msgContext](int64_t index) { return rtc().releaseConf(index, msgContext); });
}

// The audio switches belong to no single call, so they go to the gate directly, without a cid or
// an index.
Result ZelkTeklSdkWrapper::sdkAudioSetMute(bool isMute) {
  return invokeSDKOperation([isMute] { return rtc().audioSetMute(isMute); },
                            "sdkAudioSetMute isMute:" + teklText(isMute));
}

Result ZelkTeklSdkWrapper::audioSetSpeakerMute(bool mute) {
  return invokeSDKOperation([mute] { return asOptional(rtc().audioSetSpeakerMute(mute)); },
                            "audioSetSpeakerMute mute:" + teklText(mute));
}

Result ZelkTeklSdkWrapper::sdkSpeakerCall(bool isSpeaker) {
  return invokeSDKOperation([isSpeaker] { return asOptional(rtc().audioSetSpeakerOut(isSpeaker)); },
                            "sdkSepakerCall isSpeaker:" + teklText(isSpeaker));
}

Result ZelkTeklSdkWrapper::audioSetEnhaceDenoiseStatus(bool enable) {
  return invokeSDKOperation(
      [enable] { return asOptional(rtc().audioSetEnhaceDenoiseStatus(enable)); },
      "audioSetEnhaceDenoiseStatus enable:" + teklText(enable));
}

Result ZelkTeklSdkWrapper::sdkSendDTMF(std::string key) {
  // An empty key has no first character to send.
  if (key.empty()) return immediate(kTeklMissingArgument);
  // Only the first byte is sent, though the log shows the whole key: "5" sends 53, and "12" sends
  // 49. The cast to unsigned char keeps bytes above 127 positive, so 0xC3 becomes 195 and not -61.
  const int64_t code = static_cast<unsigned char>(key[0]);
  return invokeSDKOperation([code] { return rtc().audioSendDtmf(code); },
                            "audioSendDtmf dtmfCode:" + key);
}

// Passes connected, so sharing starts after the wait for the connection. type selects between a
// screen and an application, and param goes to the engine as well as into the log as JSON.
Result ZelkTeklSdkWrapper::sdkVideoStartContent(int64_t cid, ZKRtcContentType type,
                                                ContentParam param) {
  return callOperation(
      "sdkVideoStartContent cid:" + std::to_string(cid) + " type:" + contentTypeText(type) +
          " param:" + mapText(contentParamToMap(param)),
      cid, [=](int64_t index) { return rtc().videoStartContent(index, type, param); }, connected);
}

Result ZelkTeklSdkWrapper::sdkVideoChangeContent(int64_t cid, ZKRtcContentType type,
                                                 ContentParam param) {
  return callOperation(
      "sdkVideoChangeContent cid:" + std::to_string(cid) + " type:" + contentTypeText(type) +
          " param:" + mapText(contentParamToMap(param)),
      cid, [=](int64_t index) { return rtc().videoChangeContentSource(index, type, param); });
}

Result ZelkTeklSdkWrapper::sdkVideoStopContent(int64_t cid, bool isContent2) {
  return callOperation(
      "sdkVideoStopContent cid:" + std::to_string(cid) + " isContent2:" + teklText(isContent2),
      cid, [=](int64_t index) { return rtc().videoStopContent(index, isContent2); });
}

Result ZelkTeklSdkWrapper::startRezizodivi(int64_t cid, std::string rezizodiviId) {
  return callOperation(
      "startRezizodivi cid:" + std::to_string(cid) + " rezizodiviId:" + rezizodiviId, cid,
      [=](int64_t index) { return rtc().startRezizodivi(index, rezizodiviId); });
}

Result ZelkTeklSdkWrapper::stopRezizodivi(std::optional<int64_t> cid,
                                          std::optional<std::string> rezizodiviId) {
  // Both values must be present. An empty id is not null and is passed on to the engine.
  if (!cid || !rezizodiviId) return immediate(kTeklMissingArgument);
  const std::string id = *rezizodiviId;
  return callOperation("stopRezizodivi cid:" + std::to_string(*cid) + " rezizodiviId:" + id, cid,
                       [id](int64_t index) { return rtc().stopRezizodivi(index, id); });
}

Result ZelkTeklSdkWrapper::sdkQuerySdkState(int64_t cid, std::string rezizodiviId) {
  // The query type is fixed for this method: queryTypeValue turns the first enumerator into 1,
  // which is what the engine receives.
  const int64_t type = queryTypeValue(ZelkTeklQueryType::rezizodivi);
  return callOperation("sdkQuerySdkState cid:" + std::to_string(cid) + " type:" +
                           toString(ZelkTeklQueryType::rezizodivi) + " queryParam:" + rezizodiviId,
                       cid, [=](int64_t index) {
                         return rtc().querySdkState(index, type, rezizodiviId);
                       });
}

// The displayMode:0 in the log is fixed text; startServerRecord gets just the index, the URL and
// the context.
Result ZelkTeklSdkWrapper::sdkStartRecord(int64_t cid, std::string pushUrl,
                                          std::string msgContext, bool autoStart) {
  return callOperation(
      "sdkStartRecord cid:" + std::to_string(cid) + " " + pushUrl +
          " displayMode:0 msgContext:" + msgContext,
      cid, [=](int64_t index) { return rtc().startServerRecord(index, pushUrl, msgContext); },
      autoStart ? connectedOnly : connected);
}

Result ZelkTeklSdkWrapper::sdkStopRecord(int64_t cid, std::string msgContext) {
  return callOperation("sdkStopRecord cid:" + std::to_string(cid) + " msgContext:" + msgContext,
                       cid, [=](int64_t index) { return rtc().stopServerRecord(index, msgContext); });
}

// Only the layout and the resolution are filled in; other members of params keep their defaults.
// mcuType travels beside params as an argument of its own.
Result ZelkTeklSdkWrapper::sdkSetServerMcuParams(int64_t cid, int64_t mcuType, int64_t layoutMode,
                                                 int64_t resolutionMode) {
  ZKRtcServerMcuParams params;
  params.layoutParam = layoutMode;
  params.resolution = resolutionMode;
  return callOperation(
      "sdkSetServerMcuParams cid:" + std::to_string(cid) + " mcuType:" + std::to_string(mcuType) +
          " layoutMode:" + std::to_string(layoutMode) +
          " resolutionMode:" + std::to_string(resolutionMode) + "}",
      cid, [=](int64_t index) { return rtc().setServerMcuParams(index, mcuType, params); },
      connected);
}

// Handles both subscribing and unsubscribing; the log says sdkAsrOpen for both, so look at its
// enable value.
Result ZelkTeklSdkWrapper::sdkAsrSubscribe(int64_t cid, bool enable, std::string msgContext) {
  return callOperation(
      "sdkAsrOpen " + std::to_string(cid) + " enable:" + teklText(enable), cid,
      [=](int64_t index) { return rtc().asrSubscribe(index, enable, msgContext); }, connected);
}

Result ZelkTeklSdkWrapper::userFeedBackInfo(std::optional<std::string> traceId) {
  if (!traceId) return immediate(kTeklMissingArgument);
  const std::string id = *traceId;
  return invokeSDKOperation([id] { return asOptional(rtc().userFeedBackInfo(id)); },
                            "userFeedBackInfo traceId:" + id);
}

// Prepares the folder for this cid, then switches the engine's audio saving on. The engine call
// carries just a flag, not the path.
Result ZelkTeklSdkWrapper::beginAudioRecorder(int64_t cid) {
  auto self = shared_from_this();
  auto path = SettingsUtil::getRecordFilePath(cid);
  const std::filesystem::path folder = co_await std::move(path);
  // A folder that cannot be made fails the recording before the engine is
  // told to write into it. Its lines go to the console, not to the host's log.
  if (std::filesystem::exists(folder)) {
    std::fprintf(stderr, "文件夹已存在：%s\n", folder.c_str());
  } else {
    // Creates missing parent folders too, and throws if it cannot. The calls that detach this
    // method go on regardless.
    std::filesystem::create_directories(folder);
    std::fprintf(stderr, "文件夹已成功创建：%s\n", folder.c_str());
  }
  auto task = invokeSDKOperation([] { return asOptional(rtc().saveAudioMediaData(true)); },
                                 "beginAudioRecorder");
  co_return co_await std::move(task);
}

// Turns off the same engine switch that beginAudioRecorder turns on. The switch is not bound to a
// call, so there is no cid here.
Result ZelkTeklSdkWrapper::endAudioRecorder() {
  return invokeSDKOperation([] { return asOptional(rtc().saveAudioMediaData(false)); },
                            "endAudioRecorder");
}

QCoro::Task<std::optional<std::vector<ZKRtcConfPartyInfo>>>
ZelkTeklSdkWrapper::getVideoConfPartySequence() {
  auto self = shared_from_this();
  // The gate speaks integers; the list travels beside its result.
  auto parties = std::make_shared<std::optional<std::vector<ZKRtcConfPartyInfo>>>();
  std::function<Result()> body = [parties]() -> Result {
    *parties = co_await rtc().getVideoConfPartySequence();
    // The gate gets the number of parties, for example 3, merely as a sign of completion; the
    // caller reads the list itself.
    co_return static_cast<int64_t>((*parties)->size());
  };
  auto task = invokeSDKOperation(std::move(body), "getVideoConfPartySequence");
  const auto result = co_await std::move(task);
  // A list that has arrived is returned even when the gate reports a timeout. If the body never
  // filled it, the caller gets null, which differs from an empty list.
  if (result == kTeklTimeoutResult && !*parties) co_return std::nullopt;
  co_return *parties;
}

Result ZelkTeklSdkWrapper::videoSetLayout(int64_t cid, ZelkVideoDisplayMode mode,
                                          std::vector<ZKRtcVideoLayoutParam> params) {
  std::string name = "[videoStream] videoSetLayout cid:" + std::to_string(cid) + ", mode:" +
                     (mode == ZelkVideoDisplayMode::speaker ? "ZelkVideoDisplayMode.speaker"
                                                            : "ZelkVideoDisplayMode.gallery") +
                     ",";
  for (const auto& p : params) name += mapText(layoutParamToMap(p)) + ",";
  // The enumerator's numeric value goes straight to the engine, so reordering ZelkVideoDisplayMode
  // would change the meaning of the call.
  const int64_t displayMode = static_cast<int64_t>(mode);
  return callOperation(name, cid, [=](int64_t index) {
    return rtc().videoSetLayout(index, displayMode, params);
  });
}

Result ZelkTeklSdkWrapper::setImageSeg(std::string imagePath) {
  return invokeSDKOperation([imagePath] { return asOptional(rtc().setImageSeg(imagePath)); },
                            "setImageSeg imagePath:" + imagePath);
}

Result ZelkTeklSdkWrapper::setFaceDetect(std::string filterType, std::string filterTypeKey,
                                         double value) {
  return invokeSDKOperation(
      [=] { return asOptional(rtc().setFaceDetect(filterType, filterTypeKey, value)); },
      "setFaceDetect filterType:" + filterType + " filterTypeKey:" + filterTypeKey +
          " v:" + realText(value));
}

// sdkARCreated is shared with stopAR and with the host's status update, which may overwrite it at
// any time between calls.
Result ZelkTeklSdkWrapper::startAR() {
  auto self = shared_from_this();
  // Running AR needs no engine: no gate, so no new registration and no refusal.
  if (sdkARCreated) co_return 0;
  auto task = invokeSDKOperation(
      [self]() -> Result {
        const int64_t answer = co_await rtc().startAR();
        // Only 0 marks AR as running. After any other answer the flag stays false, and the next
        // startAR asks the engine again.
        if (answer == 0) self->sdkARCreated = true;
        co_return answer;
      },
      "startAR");
  co_return co_await std::move(task);
}

// Has no early return like startAR: the engine is asked even when the flag is already false. A
// failed stop leaves the flag as it was.
Result ZelkTeklSdkWrapper::stopAR() {
  auto self = shared_from_this();
  return invokeSDKOperation(
      [self]() -> Result {
        const int64_t answer = co_await rtc().stopAR();
        if (answer == 0) self->sdkARCreated = false;
        co_return answer;
      },
      "stopAR");
}

Result ZelkTeklSdkWrapper::enableFace(bool enable) {
  return invokeSDKOperation([enable] { return asOptional(rtc().enableFace(enable)); },
                            "enableFace enable:" + teklText(enable));
}

QCoro::Task<std::optional<bool>> ZelkTeklSdkWrapper::enableAR() {
  auto self = shared_from_this();
  // The binding answers at once on this platform, but through the gate like
  // every operation: an offline client registers again first, an engine that
  // is not ready refuses. The gate speaks integers; 1 stands for true.
  auto task = invokeSDKOperation([]() -> Result { co_return 1; }, "enableAR enable:false");
  const std::optional<int64_t> answer = co_await std::move(task);
  // Only null is passed on as null; any integer from the gate becomes true.
  if (!answer) co_return std::nullopt;
  co_return true;
}

// Brings up the camera preview inside the gate: get a view, set its mirroring, mute, then unmute
// with the current camera and the view's texture. The flags and the listeners follow only if the
// engine answers 0.
Result ZelkTeklSdkWrapper::startLocalPreview() {
  auto self = shared_from_this();
  // The AR hooks are optional, so each is tested before use. Restoring is detached and does not
  // hold up the preview.
  if (arSettings.restoreAr) engine::detach(arSettings.restoreAr());
  std::function<Result()> body = [self]() -> Result {
        RenderViewRef view = self->queryRenderView(self->localTextureId);
        // Made before the check below, so a start that finds the preview already running still
        // ends with a view in place.
        if (!view) view = co_await self->createRenderView(ZelkVideoRenderType::local);
        // Tested again here because another start may have finished while this one was waiting for
        // the gate.
        if (!self->localVideoMuted) co_return 0;
        const bool mirror =
            self->arSettings.videoMirrorSwitch ? co_await self->arSettings.videoMirrorSwitch() : true;
        // Must follow the creation of the view, since changeLocalPreviewMirror skips a texture id
        // that is not set. Without a hook the picture is mirrored.
        self->changeLocalPreviewMirror(mirror);
        // The answer is dropped on purpose of order: the unmute below alone decides whether the
        // start succeeded.
        co_await rtc().videoSetMute();
        // May itself choose a camera through resetCamera, and gives 0 if none is found.
        const int64_t index = co_await self->getCurrentCameraIndex();
        const int64_t answer = co_await rtc().videoSetUnmute(index, view->textureId);
        if (answer == 0) {
          // Both flags are set before the listeners run, so a listener that reads them sees a
          // running preview. On failure localVideoMuted stays true and a later start can try
          // again.
          self->localVideoMuted = false;
          view->isRendering = true;
          self->fanOut([&](ZelkTeklSdkListener& l) { l.teklVideoFrameStart(view); });
        }
        co_return answer;
  };
  auto task = invokeSDKOperation(std::move(body), "startLocalPreview");
  co_return co_await std::move(task);
}

Result ZelkTeklSdkWrapper::stopLocalPreview() {
  auto self = shared_from_this();
  // Passes through the gate once before the stop itself. Its answer is ignored, so a null does not
  // prevent the stop.
  co_await enableAR();
  std::function<Result()> body = [self]() -> Result {
        RenderViewRef view = self->queryRenderView(self->localTextureId);
        // Without a view, or when already muted, there is nothing to stop: the flag is set, 0 is
        // returned, and neither the engine nor the listeners are called.
        if (!view || self->localVideoMuted) {
          self->localVideoMuted = true;
          co_return 0;
        }
        const int64_t answer = co_await rtc().videoSetMute();
        // If the engine fails to mute, the flag stays false and the view stays marked as
        // rendering, so a later stop goes to the engine again.
        if (answer == 0) {
          self->localVideoMuted = true;
          view->isRendering = false;
          self->fanOut([&](ZelkTeklSdkListener& l) { l.teklVideoFrameStop(view); });
        }
        co_return answer;
  };
  auto task = invokeSDKOperation(std::move(body), "stopLocalPreview");
  co_return co_await std::move(task);
}
