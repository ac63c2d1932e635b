/*
 * Sends camera requests over one method channel and turns each reply into a typed value or an
 * exception. The public methods go through call(), which awaits the outcome and throws for an
 * error reply or a lacking result; what comes back is then narrowed to an optional integer or a
 * device record. As these are coroutines, an exception surfaces where the returned task is
 * awaited.
 */
#include "app/meeting/channels/zk_rtc_engine.h"

#include "platform/engine/default_messenger.h"
#include "platform/engine/method_invoke.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;

// Answers that may be null take any other kind as null too.
std::optional<int64_t> intOrNull(const EncodableValue& answer) {
  // Either integer width is accepted, so a reply of 3 gives 3 whether it came as 32 or 64 bits.
  if (answer.is<int32_t>() || answer.is<int64_t>()) return answer.longValue();
  return std::nullopt;
}

// Strict, unlike intOrNull: an absent key and a value of another kind both throw, with the method
// and key in the message.
std::string requiredText(const EncodableMap& map, const char* key, const std::string& method) {
  const EncodableValue* value = map.find(EncodableValue(key));
  if (!value || !value->is<std::string>()) {
    throw RtcAnswerTypeError(method + " answered no text \"" + key + "\"");
  }
  return value->as<std::string>();
}

}  // namespace

RtcEngineError::RtcEngineError(const std::string& method, channels::MethodError error_)
    : std::runtime_error(method + " failed: " + error_.code +
                         (error_.message ? ": " + *error_.message : std::string())),
      error(std::move(error_)) {}

RtcEngineMissing::RtcEngineMissing(const std::string& method)
    : std::runtime_error("no answer to '" + method + "' on " + kZKRtcEngineChannel) {}

ZKRtcEngine& ZKRtcEngine::instance() {
  static ZKRtcEngine engine;
  return engine;
}

ZKRtcEngine::ZKRtcEngine() : channel_(&engine::followingMessenger(), kZKRtcEngineChannel) {}

// Both parameters are taken by value so that they live in the coroutine frame; method is still
// read after the suspension, when a caller's temporary would be gone.
QCoro::Task<EncodableValue> ZKRtcEngine::call(std::string method, EncodableValue args) {
  engine::MethodOutcome outcome = co_await engine::invokeMethod(channel_, method, std::move(args));
  if (outcome.error) throw RtcEngineError(method, *outcome.error);
  if (!outcome.result) throw RtcEngineMissing(method);
  co_return std::move(*outcome.result);
}

QCoro::Task<std::optional<int64_t>> ZKRtcEngine::videoGetCameraDevNum() {
  co_return intOrNull(co_await call("videoGetCameraDevNum", EncodableValue()));
}

QCoro::Task<std::optional<CameraDeviceInfo>> ZKRtcEngine::videoGetCameraDevInfo(int64_t devIndex) {
  const char* method = "videoGetCameraDevInfo";
  EncodableValue args = EncodableMap{{"devIndex", devIndex}};
  const EncodableValue answer = co_await call(method, std::move(args));
  if (answer.isNull()) co_return std::nullopt;
  const auto* map = answer.getIf<EncodableMap>();
  if (!map) throw RtcAnswerTypeError(std::string(method) + " answered no map");
  CameraDeviceInfo camera;
  camera.devName = requiredText(*map, "devName", method);
  camera.devUniqueId = requiredText(*map, "devUniqueId", method);
  camera.devIndex = devIndex;
  co_return camera;
}

QCoro::Task<std::optional<int64_t>> ZKRtcEngine::videoSetCameraDev(int64_t devIndex) {
  EncodableValue args = EncodableMap{{"devIndex", devIndex}};
  co_return intOrNull(co_await call("videoSetCameraDev", std::move(args)));
}
