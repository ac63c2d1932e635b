/*
 * Talks to the RTC engine over one method channel, in both directions. An outgoing request packs
 * its arguments and goes through call, directly or by way of intOrNull or requiredInt; call awaits
 * the reply and turns an engine error or an absent answer into an exception. Log lines skip that
 * path and wait for nothing. Incoming callbacks enter by the handler that createNativeCallback
 * sets, and dispatch reads their fields, feeds frame sizes to the texture registry and forwards
 * values to the held observer. Method and key names are the contract with the engine, so their odd
 * spellings must stay.
 */
#include "app/meeting/channels/tekl_sdk_wrapper/zk_rtc_engine.h"

#include "app/meeting/channels/tekl_sdk_wrapper/front_comm_sdk_texture.h"
#include "app/meeting/channels/tekl_sdk_wrapper/zelk_tekl_sdk_observer.h"
#include "platform/engine/default_messenger.h"
#include "platform/engine/method_invoke.h"

namespace {

using channels::EncodableList;
using channels::EncodableMap;
using channels::EncodableValue;
using namespace rtc_values;

// Builds the fields that joinConf and makeCall share. mediaFlagFirst only moves mediaFlag: true
// appends it second, right after msgContext, as joinConf asks; false appends it after liveUrl, as
// makeCall asks. Either way it goes in once, and roomId is the last of the nine.
EncodableValue confArgs(const ConfInfo& info, int64_t roomId, bool mediaFlagFirst) {
  EncodableMap map;
  map.append("msgContext", info.msgContext);
  if (mediaFlagFirst) map.append("mediaFlag", info.mediaFlag);
  map.append("aesKey", info.aesKey);
  map.append("isLive", info.isLive);
  map.append("isRecord", info.isRecord);
  map.append("liveMode", info.liveMode);
  map.append("recordMode", info.recordMode);
  map.append("liveUrl", info.liveUrl);
  if (!mediaFlagFirst) map.append("mediaFlag", info.mediaFlag);
  map.append("roomId", roomId);
  return map;
}

// Keeps the callees' order. An empty vector becomes an empty list, so the caller still sends the
// key.
EncodableValue calleeList(const std::vector<UserInfoType>& callees) {
  EncodableList list;
  for (const auto& c : callees) list.push_back(UserInfoTypeToMap(c));
  return list;
}

// Built apart from the callee list. Nothing here compares the two in length or order, so a caller
// that means them to correspond has to keep them in step.
EncodableValue strategyList(const std::vector<CallStrategyInfo>& strategies) {
  EncodableList list;
  for (const auto& s : strategies) list.push_back(CallStrategyInfoToList(s));
  return list;
}

EncodableValue indexAndContext(int64_t callIndex, const std::string& msgContext) {
  return EncodableMap{{"callIndex", callIndex}, {"msgContext", msgContext}};
}

// The result refers into call.arguments and is valid only as long as the MethodCall; dispatch uses
// it within one call and keeps no reference. The method name goes along so that asMap can say
// whose arguments it was reading.
const EncodableMap& argsMap(const channels::MethodCall& call) {
  return asMap(call.arguments, call.method + " arguments");
}

// This callback's arguments are a bare list of names and not a map, so argsMap does not serve
// here. One element that is not a string rejects the whole callback: the throw comes before the
// observer is told, and it gets no partial list.
std::vector<std::string> speakerNames(const EncodableValue& arguments) {
  std::vector<std::string> names;
  for (const auto& v : asList(arguments, "onActiveSpeakerChanged arguments")) {
    if (!v.is<std::string>()) throw RtcAnswerTypeError("a speaker name is not a text");
    names.push_back(v.as<std::string>());
  }
  return names;
}

}  // namespace

// The base class is initialised before the member, so the message is composed while error_ is
// still whole, and only then is error_ moved. Method joinConf with code E1 and message busy reads
// "joinConf failed: E1: busy"; without a message the text ends after the code.
RtcEngineError::RtcEngineError(const std::string& method, channels::MethodError error_)
    : std::runtime_error(method + " failed: " + error_.code +
                         (error_.message ? ": " + *error_.message : std::string())),
      error(std::move(error_)) {}

// Thrown by call when the outcome holds neither an error nor a result. A result that holds null is
// still an answer and does not lead here.
RtcEngineMissing::RtcEngineMissing(const std::string& method)
    : std::runtime_error("no answer to '" + method + "' on " + kZKRtcEngineChannel) {}

// Built on first use, then shared. The callback handler captures the engine's this pointer, so the
// object must outlive the handler's use; the static keeps it until the program exits.
ZKRtcEngine& ZKRtcEngine::instance() {
  static ZKRtcEngine engine;
  return engine;
}

ZKRtcEngine::ZKRtcEngine() : channel_(&engine::followingMessenger(), kZKRtcEngineChannel) {}

// Method and arguments are taken by value because the coroutine has to own them across the
// suspension; a reference to a caller's temporary could be dead when the reply arrives.
QCoro::Task<EncodableValue> ZKRtcEngine::call(std::string method, EncodableValue args) {
  engine::MethodOutcome outcome = co_await engine::invokeMethod(channel_, method, std::move(args));
  // The error is tested before the result, so a failure keeps the engine's own code and is not
  // reported as a missing answer.
  if (outcome.error) throw RtcEngineError(method, *outcome.error);
  if (!outcome.result) throw RtcEngineMissing(method);
  co_return std::move(*outcome.result);
}

// The lenient reading: an answer that is not an integer, null included, becomes nullopt. Failures
// are not softened, and RtcEngineError and RtcEngineMissing still reach whoever awaits the task.
ZKRtcEngine::IntOrNull ZKRtcEngine::intOrNull(std::string method, EncodableValue args) {
  const EncodableValue answer = co_await call(std::move(method), std::move(args));
  if (isInt(answer)) co_return answer.longValue();
  co_return std::nullopt;
}

// The strict reading: the caller gets a plain integer or an exception. method is copied into call
// and not moved, unlike in intOrNull, because the error text still needs it after the await.
QCoro::Task<int64_t> ZKRtcEngine::requiredInt(std::string method, EncodableValue args) {
  const EncodableValue answer = co_await call(method, std::move(args));
  if (!isInt(answer)) throw RtcAnswerTypeError(method + " answered no integer");
  co_return answer.longValue();
}

ZKRtcEngine::IntOrNull ZKRtcEngine::regist() { return intOrNull("regist"); }
ZKRtcEngine::IntOrNull ZKRtcEngine::unregist() { return intOrNull("unregist"); }

// Handler and observer are in place before the request goes out, so a callback the engine sends at
// once already finds them. A later call replaces both. If the request itself fails, the exception
// reaches the caller while handler and observer stay set. A null observer is accepted, since
// dispatch tests for it.
QCoro::Task<int64_t> ZKRtcEngine::createNativeCallback(
    std::function<void(const std::string&)> logCallback,
    std::shared_ptr<ZelkTeklSdkObserver> observer) {
  // Handler and observer go in together, in one turn of the loop, so that no
  // callback can find the one without the other.
  channel_.setMethodCallHandler(
      [this](const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result) {
        // The engine must get one reply per callback. A std::exception, whether from reading a
        // field or from the observer, is turned into a callback-failed error with its text and
        // does not travel on into the channel. The return keeps success from following as a second
        // reply.
        try {
          dispatch(call);
        } catch (const std::exception& e) {
          result->error("callback-failed", std::string(e.what()));
          return;
        }
        // Sent after the observer has returned, and also for a method name that dispatch does not
        // know.
        result->success();
      });
  observer_ = std::move(observer);
  logCallback_ = std::move(logCallback);
  auto task = requiredInt("createNativeCallback");
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<std::string>> ZKRtcEngine::getVersion() {
  auto task = call("getVersion", EncodableValue());
  const EncodableValue answer = co_await std::move(task);
  // The version is optional to callers: an answer that is not a text gives nullopt, while errors
  // raised by call still pass through.
  if (answer.is<std::string>()) co_return answer.as<std::string>();
  co_return std::nullopt;
}

ZKRtcEngine::IntOrNull ZKRtcEngine::joinConf(ConfInfo info, int64_t roomId) {
  return intOrNull("joinConf", confArgs(info, roomId, true));
}

ZKRtcEngine::IntOrNull ZKRtcEngine::makeCall(ConfInfo info, int64_t roomId,
                                             std::vector<UserInfoType> callees,
                                             std::vector<CallStrategyInfo> strategies) {
  // as<EncodableMap>() gives the map held inside args, so the two appends extend the message
  // itself. The people and their strategies therefore follow roomId.
  EncodableValue args = confArgs(info, roomId, false);
  args.as<EncodableMap>().append("calleeInfoArray", calleeList(callees));
  args.as<EncodableMap>().append("calleeStrategyInfoArray", strategyList(strategies));
  return intOrNull("makeCall", std::move(args));
}

// The call is named by callIndex, so neither a room id nor the other ConfInfo fields go along;
// only mediaFlag and msgContext accompany the two lists.
ZKRtcEngine::IntOrNull ZKRtcEngine::addParty(int64_t callIndex, int64_t mediaFlag,
                                             std::string msgContext,
                                             std::vector<UserInfoType> callees,
                                             std::vector<CallStrategyInfo> strategies) {
  return intOrNull("addParty", EncodableMap{{"callIndex", callIndex},
                                            {"mediaFlag", mediaFlag},
                                            {"msgContext", msgContext},
                                            {"calleeInfoArray", calleeList(callees)},
                                            {"calleeStrategyInfoArray", strategyList(strategies)}});
}

ZKRtcEngine::IntOrNull ZKRtcEngine::kickParty(int64_t callIndex, std::string msgContext,
                                              std::vector<UserInfoType> callees) {
  return intOrNull("kickParty", EncodableMap{{"callIndex", callIndex},
                                             {"msgContext", msgContext},
                                             {"calleeInfoArray", calleeList(callees)}});
}

// Hanging up, cancelling, rejecting and releasing send the same two fields and differ only in the
// method name. A change to indexAndContext alters all four, and stopServerRecord with them.
ZKRtcEngine::IntOrNull ZKRtcEngine::hangupCall(int64_t callIndex, std::string msgContext) {
  return intOrNull("hangupCall", indexAndContext(callIndex, msgContext));
}
ZKRtcEngine::IntOrNull ZKRtcEngine::cancelCall(int64_t callIndex, std::string msgContext) {
  return intOrNull("cancelCall", indexAndContext(callIndex, msgContext));
}
ZKRtcEngine::IntOrNull ZKRtcEngine::rejectCall(int64_t callIndex, std::string msgContext) {
  return intOrNull("rejectCall", indexAndContext(callIndex, msgContext));
}
ZKRtcEngine::IntOrNull ZKRtcEngine::releaseConf(int64_t callIndex, std::string msgContext) {
  return intOrNull("releaseConf", indexAndContext(callIndex, msgContext));
}

// displayMode is fixed at 0 and callers cannot choose it. Writing it as int64_t gives the constant
// the same type as callIndex and the other integers sent.
ZKRtcEngine::IntOrNull ZKRtcEngine::startServerRecord(int64_t callIndex, std::string recordUrl,
                                                      std::string msgContext) {
  return intOrNull("startServerRecord", EncodableMap{{"callIndex", callIndex},
                                                     {"recordUrl", recordUrl},
                                                     {"displayMode", int64_t{0}},
                                                     {"msgContext", msgContext}});
}

ZKRtcEngine::IntOrNull ZKRtcEngine::stopServerRecord(int64_t callIndex, std::string msgContext) {
  return intOrNull("stopServerRecord", indexAndContext(callIndex, msgContext));
}

ZKRtcEngine::IntOrNull ZKRtcEngine::setServerMcuParams(int64_t callIndex, int64_t mcuType,
                                                       ZKRtcServerMcuParams params) {
  return intOrNull("setServerMcuParams", EncodableMap{{"callIndex", callIndex},
                                                      {"mcuType", mcuType},
                                                      {"mcuParams", mcuParamsToMap(params)},
                                                      {"msgContext", ""}});
}

// The switch travels as the integer 1 or 0, whereas asrSubscribe sends a real bool. The two forms
// are not interchangeable for a receiver that checks the value's type.
ZKRtcEngine::IntOrNull ZKRtcEngine::aigcToggle(int64_t callIndex, bool enableAigc) {
  return intOrNull("aigcToggle", EncodableMap{{"callIndex", callIndex},
                                              {"enableAigc", int64_t{enableAigc ? 1 : 0}},
                                              {"msgContext", ""}});
}

ZKRtcEngine::IntOrNull ZKRtcEngine::asrSubscribe(int64_t callIndex, bool enable,
                                                 std::string msgContext) {
  return intOrNull("asrSubscribe", EncodableMap{{"callIndex", callIndex},
                                                {"enableAsrSubscribe", enable},
                                                {"msgContext", msgContext}});
}

// queryType is sent as the raw integer, so a caller holding a ZelkTeklQueryType converts it first
// with queryTypeValue. The reply here is at most an integer; isExist and ccInfo come through the
// onQueryStateCb callback, which carries callIndex and queryType as well.
ZKRtcEngine::IntOrNull ZKRtcEngine::querySdkState(int64_t callIndex, int64_t queryType,
                                                  std::string rezizodiviId) {
  return intOrNull("querySdkState", EncodableMap{{"callIndex", callIndex},
                                                 {"queryType", queryType},
                                                 {"rezizodiviId", rezizodiviId}});
}

ZKRtcEngine::IntOrNull ZKRtcEngine::startRezizodivi(int64_t callIndex, std::string rezizodiviId) {
  return intOrNull("startRezizodivi",
                   EncodableMap{{"callIndex", callIndex}, {"rezizodiviId", rezizodiviId}});
}

ZKRtcEngine::IntOrNull ZKRtcEngine::stopRezizodivi(int64_t callIndex, std::string rezizodiviId) {
  return intOrNull("stopRezizodivi",
                   EncodableMap{{"callIndex", callIndex}, {"rezizodiviId", rezizodiviId}});
}

// The content type travels as the enumerator's number, so renumbering ZKRtcContentType changes the
// message. The last two keys begin with a capital letter, unlike callIndex.
ZKRtcEngine::IntOrNull ZKRtcEngine::videoStartContent(int64_t callIndex, ZKRtcContentType type,
                                                      ContentParam param) {
  return intOrNull("videoStartContent",
                   EncodableMap{{"callIndex", callIndex},
                                {"ZKRtcContentType", static_cast<int64_t>(type)},
                                {"ContentParam", contentParamToMap(param)}});
}

// Carries the same three fields as videoStartContent; only the method name tells a change of
// source from a start, so the two maps should change together.
ZKRtcEngine::IntOrNull ZKRtcEngine::videoChangeContentSource(int64_t callIndex,
                                                             ZKRtcContentType type,
                                                             ContentParam param) {
  return intOrNull("videoChangeContentSource",
                   EncodableMap{{"callIndex", callIndex},
                                {"ZKRtcContentType", static_cast<int64_t>(type)},
                                {"ContentParam", contentParamToMap(param)}});
}

ZKRtcEngine::IntOrNull ZKRtcEngine::videoStopContent(int64_t callIndex, bool isContent2) {
  return intOrNull("videoStopContent",
                   EncodableMap{{"callIndex", callIndex}, {"isContent2", isContent2}});
}

ZKRtcEngine::IntOrNull ZKRtcEngine::videoSetLayout(int64_t callIndex, int64_t displayMode,
                                                   std::vector<ZKRtcVideoLayoutParam> params) {
  // The list follows the order of params, and an empty vector sends an empty list. The limits are
  // fixed at one big and nine small views whatever the number of entries: with twelve entries all
  // twelve go out, still beside a maxSmallViewNum of 9.
  EncodableList layout;
  for (const auto& p : params) layout.push_back(layoutParamToMap(p));
  return intOrNull("videoSetLayout", EncodableMap{{"callIndex", callIndex},
                                                  {"displayMode", displayMode},
                                                  {"maxBigViewNum", int64_t{1}},
                                                  {"maxSmallViewNum", int64_t{9}},
                                                  {"videoLayoutParam", std::move(layout)}});
}

QCoro::Task<std::vector<ZKRtcConfPartyInfo>> ZKRtcEngine::getVideoConfPartySequence() {
  auto task = call("getVideoConfPartySequence", EncodableValue());
  const EncodableValue answer = co_await std::move(task);
  std::vector<ZKRtcConfPartyInfo> parties;
  // Null counts as an empty sequence and not as a failure. A list keeps the engine's order, and if
  // partyInfoFromMap throws on one entry the whole request fails, so the caller gets no partial
  // sequence.
  if (answer.isNull()) co_return parties;
  for (const auto& entry : asList(answer, "getVideoConfPartySequence answer")) {
    parties.push_back(partyInfoFromMap(entry));
  }
  co_return parties;
}

QCoro::Task<int64_t> ZKRtcEngine::videoSetMute() { return requiredInt("videoSetMute"); }

// Unmuting has to name a device and a texture, while videoSetMute sends neither. isPlatFormView is
// fixed at false, and the capital F in its key is part of the contract.
QCoro::Task<int64_t> ZKRtcEngine::videoSetUnmute(int64_t devIndex, int64_t textureId) {
  return requiredInt("videoSetUnmute", EncodableMap{{"devIndex", devIndex},
                                                    {"textureId", textureId},
                                                    {"isPlatFormView", false}});
}

ZKRtcEngine::IntOrNull ZKRtcEngine::videoGetCameraDevNum() {
  return intOrNull("videoGetCameraDevNum");
}

QCoro::Task<std::optional<CameraDeviceInfo>> ZKRtcEngine::videoGetCameraDevInfo(int64_t devIndex) {
  EncodableValue args = EncodableMap{{"devIndex", devIndex}};
  auto task = call("videoGetCameraDevInfo", std::move(args));
  const EncodableValue answer = co_await std::move(task);
  // Null gives nullopt. Otherwise the index that was asked for is handed to cameraFromMap beside
  // the answer, so the decoder has it without reading it from the map.
  if (answer.isNull()) co_return std::nullopt;
  co_return cameraFromMap(asMap(answer, "videoGetCameraDevInfo answer"), devIndex);
}

QCoro::Task<std::string> ZKRtcEngine::videoGetCurrentCameraDevId() {
  auto task = call("videoGetCurrentCameraDevId", EncodableValue());
  const EncodableValue answer = co_await std::move(task);
  // Stricter than getVersion: the return type has no room for a missing id, so null or a number
  // throws RtcAnswerTypeError.
  if (!answer.is<std::string>()) {
    throw RtcAnswerTypeError("videoGetCurrentCameraDevId answered no text");
  }
  co_return answer.as<std::string>();
}

ZKRtcEngine::IntOrNull ZKRtcEngine::videoSetCameraDev(int64_t devIndex) {
  return intOrNull("videoSetCameraDev", EncodableMap{{"devIndex", devIndex}});
}

// Sends the same three fields as videoSetUnmute, but an answer that is not an integer gives
// nullopt here, where videoSetUnmute throws.
ZKRtcEngine::IntOrNull ZKRtcEngine::videoStartDeviceTest(int64_t devIndex, int64_t textureId) {
  return intOrNull("videoStartDeviceTest", EncodableMap{{"devIndex", devIndex},
                                                        {"textureId", textureId},
                                                        {"isPlatFormView", false}});
}

ZKRtcEngine::IntOrNull ZKRtcEngine::videoStopDeviceTest() {
  return intOrNull("videoStopDeviceTest");
}

QCoro::Task<int64_t> ZKRtcEngine::createTexture() { return requiredInt("createTexture"); }

ZKRtcEngine::IntOrNull ZKRtcEngine::audioSetMute(bool mute) {
  return intOrNull("audioSetMute", EncodableMap{{"muteFlag", int64_t{mute ? 1 : 0}}});
}

// Encodes the flag as audioSetMute does, true as 1 and false as 0, but demands an integer answer:
// null is an RtcAnswerTypeError here and nullopt there.
QCoro::Task<int64_t> ZKRtcEngine::audioSetSpeakerMute(bool mute) {
  return requiredInt("audioSetSpeakerMute", EncodableMap{{"muteFlag", int64_t{mute ? 1 : 0}}});
}

QCoro::Task<int64_t> ZKRtcEngine::audioSetSpeakerOut(bool speaker) {
  return requiredInt("audioSetSpeakerOut", EncodableMap{{"muteFlag", int64_t{speaker ? 1 : 0}}});
}

QCoro::Task<int64_t> ZKRtcEngine::audioSetEnhaceDenoiseStatus(bool enable) {
  return requiredInt("audioSetEnhaceDenoiseStatus",
                     EncodableMap{{"enable", int64_t{enable ? 1 : 0}}});
}

// The number comes from audioDeviceTypeValue and not from a cast of the enumerator, so that
// function decides what the engine receives.
ZKRtcEngine::IntOrNull ZKRtcEngine::audioRestoreDevice(ZelkTeklAudioDeviceType type) {
  return intOrNull("audioRestoreDevice", EncodableMap{{"devType", audioDeviceTypeValue(type)}});
}

ZKRtcEngine::IntOrNull ZKRtcEngine::audioSendDtmf(int64_t dtmfCode) {
  return intOrNull("audioSendDtmf", EncodableMap{{"dtmfCode", dtmfCode}});
}

ZKRtcEngine::IntOrNull ZKRtcEngine::audioStartRecordingDeviceTest() {
  return intOrNull("audioStartRecordingDeviceTest");
}

// Passes an explicit empty map, where audioStartRecordingDeviceTest leaves the arguments to
// intOrNull's default.
ZKRtcEngine::IntOrNull ZKRtcEngine::audioStopRecordingDeviceTest() {
  return intOrNull("audioStopRecordingDeviceTest", EncodableMap{});
}

ZKRtcEngine::IntOrNull ZKRtcEngine::audioStopRecordingAndStartPlayTest() {
  return intOrNull("audioStopRecordingAndStartPlayTest");
}

ZKRtcEngine::IntOrNull ZKRtcEngine::audioStartPlaybackDeviceTest(std::string path) {
  return intOrNull("audioStartPlaybackDeviceTest",
                   EncodableMap{{"testAudioFilePath", path}, {"type", int64_t{0}}});
}

ZKRtcEngine::IntOrNull ZKRtcEngine::audioStopPlaybackDeviceTest() {
  return intOrNull("audioStopPlaybackDeviceTest");
}

// Start and stop share one method: true sends recordFlag 1, false sends 0. The two constants go
// along in both cases.
QCoro::Task<int64_t> ZKRtcEngine::saveAudioMediaData(bool begin) {
  return requiredInt("saveAudioMediaData", EncodableMap{{"recordFlag", int64_t{begin ? 1 : 0}},
                                                        {"mediaDirection", int64_t{2}},
                                                        {"constantTime", int64_t{0}}});
}

QCoro::Task<int64_t> ZKRtcEngine::userFeedBackInfo(std::string straceId) {
  return requiredInt("userFeedBackInfo",
                     EncodableMap{{"mediaDirection", int64_t{2}}, {"straceId", straceId}});
}

QCoro::Task<int64_t> ZKRtcEngine::setImageSeg(std::string imagePath) {
  return requiredInt("setImageSeg", EncodableMap{{"imagePath", imagePath}});
}

QCoro::Task<int64_t> ZKRtcEngine::closeImageSeg() { return requiredInt("closeImageSeg"); }

// One call carries one key with one value, so several settings take several calls.
QCoro::Task<int64_t> ZKRtcEngine::setFaceDetect(std::string filterType, std::string filterTypeKey,
                                                double value) {
  return requiredInt("setFaceDetect", EncodableMap{{"filterType", filterType},
                                                   {"filterTypeKey", filterTypeKey},
                                                   {"value", value}});
}

QCoro::Task<int64_t> ZKRtcEngine::closeFaceDetect() { return requiredInt("closeFaceDetect"); }

QCoro::Task<int64_t> ZKRtcEngine::startAR() {
  return requiredInt("startAR",
                     EncodableMap{{"appId", ""}, {"appKey", ""}, {"pathParams", EncodableMap{}}});
}

QCoro::Task<int64_t> ZKRtcEngine::stopAR() { return requiredInt("stopAR"); }

QCoro::Task<int64_t> ZKRtcEngine::enableFace(bool) { co_return 1; }

void ZKRtcEngine::writeLogToSdk(const std::string& message) {
  // A line without a host has nowhere to go; logging never fails.
  if (logCallback_ || !engine::hasDefaultMessenger()) return;
  // Goes straight to the channel and not through call, so nobody waits for a reply, and an engine
  // error does not come back to the logging code as RtcEngineError.
  channel_.invokeMethod(
      "writeLogToSdk",
      EncodableMap{{"level", int64_t{3}}, {"tag", kTextureLogTag}, {"message", message}});
}

// Constructs the engine object if this is its first use, so a log line may come before any other
// request.
void logI(const std::string& message) { ZKRtcEngine::instance().writeLogToSdk(message); }

// Picks the branch by exact method name; a name without a branch does nothing. Fields are mostly
// read before the observer is tested, so a read that throws makes the reply callback-failed even
// when nobody listens. New branches should read into locals first and then forward, which also
// keeps the observer from being called with half the fields decoded.
void ZKRtcEngine::dispatch(const channels::MethodCall& call) {
  const std::string& m = call.method;
  // Borrowed for this one callback; observer_ keeps ownership. It is null until
  // createNativeCallback has stored an observer, which is why the branches test it.
  ZelkTeklSdkObserver* o = observer_.get();
  if (m == "onPrintLog") {
    const auto& a = argsMap(call);
    // The values are dropped. The reads count only through what they may throw, which would change
    // the reply from success to callback-failed.
    readInt(a, "logLevel");
    readText(a, "tag");
    readText(a, "logMessage");
  } else if (m == "onFrameResolutionChanged") {
    const auto& a = argsMap(call);
    const int64_t width = readInt(a, "width");
    const int64_t height = readInt(a, "height");
    const int64_t textureId = readInt(a, "textureId");
    // The renderer needs the size whether or not an observer is held.
    FrontCommSdkTexture::instance().textureRendererControllerEventListener(
        EncodableMap{{"textureId", textureId},
                     {"width", width},
                     {"height", height},
                     {"type", "update"}});
    // Comes after the registry has been told, so an observer that reacts by using the texture does
    // so after the new size was delivered there.
    if (o) o->onFrameResolutionChanged(textureId, width, height);
  } else if (m == "onIncomingCall") {
    const auto& a = argsMap(call);
    const int64_t callIndex = readInt(a, "callIndex");
    const int64_t roomId = readInt(a, "roomId");
    const std::string name = readText(a, "remoteUserName");
    if (o) o->onIncomingCall(callIndex, roomId, name);
  } else if (m == "onCallState") {
    const auto& a = argsMap(call);
    const int64_t callIndex = readInt(a, "callIndex");
    const int64_t roomId = readInt(a, "roomId");
    const int64_t state = readInt(a, "callState");
    const int64_t reason = readInt(a, "callStateReason");
    // State and reason go on as raw integers. Nothing here holds the state to 0 to 4;
    // callStateFromPosition is the conversion that demands that range.
    if (o) o->onCallState(callIndex, roomId, state, reason);
  } else if (m == "onPartyState") {
    const auto& a = argsMap(call);
    const int64_t callIndex = readInt(a, "callIndex");
    const int64_t roomId = readInt(a, "roomId");
    const std::string name = readText(a, "partUserName");
    const int64_t state = readInt(a, "state");
    // The name comes from the key partUserName, while onIncomingCall uses remoteUserName. The
    // state is passed on raw here too.
    if (o) o->onPartyState(callIndex, roomId, name, state);
  } else if (m == "onActiveSpeakerChanged") {
    const auto names = speakerNames(call.arguments);
    // An empty list is forwarded as well, so the observer can be told that no name is active.
    if (o) o->onActiveSpeakerChanged(names);
  } else if (m == "onAsrResultMsg") {
    const auto& a = argsMap(call);
    const int64_t callIndex = readInt(a, "callIndex");
    const auto& content = readMap(a, "content");
    // content is fetched in any case but decoded only for an observer; without one, an error
    // inside it goes unnoticed and the reply is success.
    if (o) o->onAsrResultMsg(callIndex, asrResultFromMap(content));
  } else if (m == "onAudioLocalSpeakInMute") {
    // The arguments are not looked at, so whatever the engine attaches is ignored.
    if (o) o->onAudioLocalSpeakInMute();
  } else if (m == "onConfOperationCb") {
    const auto& a = argsMap(call);
    const int64_t callIndex = readInt(a, "callIndex");
    const int64_t type = readInt(a, "operationType");
    const int64_t state = readInt(a, "operationState");
    if (o) o->onConfOperationCb(callIndex, type, state);
  } else if (m == "onMainSpeakerChanged") {
    const std::string name = readText(argsMap(call), "speakerUserName");
    if (o) o->onMainSpeakerChanged(name);
  } else if (m == "onNetworkStatus") {
    const auto& a = argsMap(call);
    const int64_t status = readInt(a, "status");
    const int64_t serverType = readInt(a, "serverType");
    const std::string url = readText(a, "serverUrl");
    // The observer takes serverType before status, the reverse of the order read above. Both are
    // int64_t, so a swap would compile without complaint.
    if (o) o->onNetworkStatus(serverType, status, url);
  } else if (m == "onRezizodiviEventCb") {
    const auto& a = argsMap(call);
    const int64_t callIndex = readInt(a, "callIndex");
    const bool isStart = readBool(a, "isStart");
    const std::string ccInfo = readText(a, "ccInfo");
    if (o) o->onRezizodiviEventCb(callIndex, isStart, ccInfo);
  } else if (m == "onQueryStateCb") {
    const auto& a = argsMap(call);
    const int64_t callIndex = readInt(a, "callIndex");
    const int64_t queryType = readInt(a, "queryType");
    const bool isExist = readBool(a, "isExist");
    const std::string ccInfo = readText(a, "ccInfo");
    if (o) o->onQueryStateCb(callIndex, queryType, isExist, ccInfo);
  } else if (m == "onLiveOperationCb") {
    const auto& a = argsMap(call);
    // Has the same three fields as onConfOperationCb, but they are only read and the observer is
    // not told.
    readInt(a, "callIndex");
    readInt(a, "operationType");
    readInt(a, "operationState");
  } else if (m == "onRegistState") {
    const int64_t state = readInt(argsMap(call), "regState");
    if (o) o->onRegistState(state);
  } else if (m == "onVideoMediaRemoteRenderState") {
    const auto& a = argsMap(call);
    const bool start = readBool(a, "startOrStop");
    // The flag is read first and handed over last. The rest of the map is decoded only when there
    // is an observer, from the same flat argument map that holds startOrStop.
    if (o) o->onVideoMediaRemoteRenderState(renderParamFromMap(a), start);
  } else if (m == "onVideoMediaContentStateCallback") {
    const auto& a = argsMap(call);
    if (o) o->onVideoMediaContentStateCallback(contentCbParamFromMap(a));
  } else if (m == "onVideoMediaForceStatus") {
    const auto& a = argsMap(call);
    const bool forced = readBool(a, "forceFlag");
    // As with the remote render state, the flag sits beside the other fields in one map;
    // forceParamFromMap runs only when an observer is held.
    if (o) o->onVideoMediaForceStatus(forceParamFromMap(a), forced);
  } else if (m == "onVideoMediaLocalRenderStart") {
    const auto& a = argsMap(call);
    const int64_t width = readInt(a, "width");
    const int64_t height = readInt(a, "height");
    if (o) o->onVideoMediaLocalRenderStart(width, height);
  } else if (m == "onVideoMediaCameraNoPicture") {
    const auto& a = argsMap(call);
    // Read and not forwarded, unlike onVideoMediaCameraOpenFailed, which has the same two fields
    // and does reach the observer.
    readText(a, "captureId");
    readInt(a, "status");
  } else if (m == "onVideoMediaMuteStatus") {
    const auto& a = argsMap(call);
    readText(a, "userName");
    readBool(a, "muteFlag");
  } else if (m == "onVideoMediaStatics") {
    const std::string text = readText(argsMap(call), "mediaStatics");
    // The statistics stay a text and are passed on unparsed, as in onAudioMediaStatics;
    // onAudioMediaStatisticsInfo is the callback that brings a map to decode.
    if (o) o->onVideoMediaStatics(text);
  } else if (m == "onVideoMediaRemoteRenderUserChanged") {
    const auto& a = argsMap(call);
    if (o) o->onVideoMediaRemoteRenderUserChanged(renderParamFromMap(a));
  } else if (m == "onAudioMediaState") {
    const auto& a = argsMap(call);
    const int64_t type = readInt(a, "mediaEventType");
    const int64_t value = readInt(a, "value");
    if (o) o->onAudioMediaState(type, value);
  } else if (m == "onAudioMediaStatics") {
    const std::string text = readText(argsMap(call), "mediaStatics");
    if (o) o->onAudioMediaStatics(text);
  } else if (m == "onAudioMediaStatisticsInfo") {
    const auto& stats = readMap(argsMap(call), "audioStatisticsInfo");
    // The figures sit one level down, under audioStatisticsInfo. stats refers into the call's
    // arguments and is decoded before dispatch returns.
    if (o) o->onAudioMediaStatisticsInfo(audioStatisticsFromMap(stats));
  } else if (m == "onOrderListChanged") {
    const int64_t callIndex = readInt(argsMap(call), "callIndex");
    // Only the call index arrives, so the observer learns that the order changed but not the new
    // order.
    if (o) o->onOrderListChanged(callIndex);
  } else if (m == "onVideoMediaCameraOpenFailed") {
    const auto& a = argsMap(call);
    const std::string captureId = readText(a, "captureId");
    const int64_t status = readInt(a, "status");
    if (o) o->onVideoMediaCameraOpenFailed(captureId, status);
  } else if (m == "onAudioDeviceEvent") {
    const auto& a = argsMap(call);
    readInt(a, "deviceEvent");
    readInt(a, "deviceType");
    readText(a, "deviceId");
    readText(a, "deviceName");
  } else if (m == "onAudioDeviceVolumeChange") {
    const auto& a = argsMap(call);
    readInt(a, "volume");
    readText(a, "deviceId");
    readInt(a, "deviceType");
  } else if (m == "onAudioTestPlaybackInfo" || m == "onAudioTestRecordInfo") {
    // Playback and recording tests share this branch because both carry a single energy value,
    // which is read and dropped.
    readInt(argsMap(call), "energy");
  } else if (m == "onH264EncodeSetRate") {
    const auto& a = argsMap(call);
    readInt(a, "bitrate");
    readInt(a, "frameRate");
  } else if (m == "onARSetupResult") {
    const bool ok = readBool(argsMap(call), "isSuccess");
    if (o) o->onARSetupResult(ok);
  } else if (m == "onARError") {
    // Read only with an observer, as the contract has it.
    if (o) o->onARError(readText(argsMap(call), "msg"));
  } else if (m == "onARReleased") {
    if (o) o->onARReleased();
  }
}
