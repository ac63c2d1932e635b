#include "app/casting/logic/method_channel_vuduvizu_plugin.h"

#include <exception>
#include <memory>

#include "app/services/call_stack.h"
#include "app/services/vuduvizu_plugin/log_util.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/default_messenger.h"

namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using Json = nlohmann::ordered_json;

void log(const std::string& text) { vuduvizu_plugin::LogUtil::instance().e(text); }

// The text of a texts-only channel map, for the log lines.
std::string describe(const EncodableMap& map) {
  Json out = Json::object();
  for (const auto& [key, value] : map)
    if (const auto* k = key.getIf<std::string>()) {
      if (const auto* s = value.getIf<std::string>()) out[*k] = *s;
      else if (const auto* b = value.getIf<bool>()) out[*k] = *b;
      else if (value.is<int32_t>() || value.is<int64_t>()) out[*k] = value.longValue();
    }
  return bounded_json::dump(out);
}

// One call and its answer read by `read`, which throws for a result of the
// wrong type.
template <typename T>
engine::Future<T> call(const channels::MethodChannel& channel, const std::string& method,
                       const EncodableValue& args, std::function<T(const EncodableValue&)> read) {
  engine::Completer<T> done;
  channel.invokeMethod(
      method, args,
      {[done, read, method](const EncodableValue& result) {
         try {
           if constexpr (std::is_void_v<T>) {
             read(result);
             done.complete();
           } else {
             done.complete(read(result));
           }
         } catch (const std::exception& e) {
           done.completeError(VuduvizuPluginCallError(method + ": " + e.what()));
         }
       },
       [done, method](const channels::MethodError& e) {
         done.completeError(VuduvizuPluginCallError(method + ": " + e.code + " " + e.message.value_or("")));
       },
       [done, method] { done.completeError(VuduvizuPluginCallError(method + ": not implemented")); }});
  return done.future();
}

engine::Future<void> callWithoutResult(const channels::MethodChannel& channel, const std::string& method,
                                       const EncodableValue& args = EncodableValue()) {
  return call<void>(channel, method, args, [](const EncodableValue&) {});
}

bool truthOf(const EncodableValue& v) {
  if (const auto* b = v.getIf<bool>()) return *b;
  throw std::runtime_error("the answer is no truth value");
}

// A state of "getCurrState" or "getChildCurrState": none for a text that is
// no state.
std::optional<ScreenStateEntity> stateOf(const channels::MethodCall& call) {
  const auto* args = call.arguments.getIf<EncodableMap>();
  const auto* data = args ? args->find(EncodableValue("data")) : nullptr;
  const std::string text = data && data->is<std::string>() ? data->as<std::string>() : "";
  return ScreenStateEntity::fromJson(bounded_json::parseOrThrow<Json>(text));
}

std::string textArg(const channels::MethodCall& call, const char* key) {
  const auto* args = call.arguments.getIf<EncodableMap>();
  const auto* v = args ? args->find(EncodableValue(key)) : nullptr;
  return v && v->is<std::string>() ? v->as<std::string>() : "";
}

}  // namespace

MethodChannelVuduvizuPlugin::MethodChannelVuduvizuPlugin()
    : MethodChannelVuduvizuPlugin(&engine::followingMessenger()) {}

MethodChannelVuduvizuPlugin::MethodChannelVuduvizuPlugin(channels::BinaryMessenger* messenger)
    : channel_(messenger, kVuduvizuChannel) {
  installHandler();
}

MethodChannelVuduvizuPlugin::~MethodChannelVuduvizuPlugin() { channel_.setMethodCallHandler(nullptr); }

void MethodChannelVuduvizuPlugin::installHandler() {
  channel_.setMethodCallHandler(
      [this](const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result) {
        platformCallHandler(call, std::move(result));
      });
}

void MethodChannelVuduvizuPlugin::platformCallHandler(const channels::MethodCall& call,
                                                      std::unique_ptr<channels::MethodResult> result) {
  const std::string& m = call.method;
  if (m != "logD") {
    const auto* args = call.arguments.getIf<EncodableMap>();
    log("platformCallHandler " + m + " " + (args ? describe(*args) : std::string("null")));
  }
  const char* failure = m == "logD"                        ? "METHOD_LOG_D::"
                        : m == "getFloatPermissionState"   ? "METHOD_GET_FLOAT_PERMISSION_STATE::"
                        : m == "getCurrState"              ? "METHOD_GET_CURR_STATE::"
                        : m == "getChildCurrState"         ? "METHOD_GET_CHILD_CURR_STATE::"
                                                           : nullptr;
  try {
    if (m == "logD") {
      vuduvizu_plugin::LogUtil::instance().d(textArg(call, "tag"), textArg(call, "msg"));
    } else if (m == "getCurrState") {
      const auto state = stateOf(call);
      if (curListener_) curListener_(state);
    } else if (m == "getChildCurrState") {
      const auto state = stateOf(call);
      if (childListener_) childListener_(state);
    } else if (m == "getFloatPermissionState") {
      // Read, and used by nobody.
      const auto* args = call.arguments.getIf<EncodableMap>();
      const auto* state = args ? args->find(EncodableValue("state")) : nullptr;
      if (!state || !state->is<bool>()) throw std::runtime_error("\"state\" is no truth value");
    }
    // Other calls are ignored.
  } catch (const std::exception& e) {
    if (failure) log(std::string(failure) + e.what() + ", " + callStack());
  }
  result->success();
}

void MethodChannelVuduvizuPlugin::setBizStateListener(ScreenStateCallback childListener,
                                                      ScreenStateCallback curListener) {
  log("setBizStateListener");
  installHandler();
  childListener_ = std::move(childListener);
  curListener_ = std::move(curListener);
}

engine::Future<void> MethodChannelVuduvizuPlugin::initConfig(const InitParam& param) {
  EncodableMap args;
  const Json map = param.toBizMap();
  for (const auto& [key, value] : map.items())
    if (value.is_string()) args[EncodableValue(key)] = EncodableValue(value.get<std::string>());
  log("initConfig::" + describe(args));
  installHandler();
  return callWithoutResult(channel_, "initConfig", args);
}

engine::Future<SearchResultEntity> MethodChannelVuduvizuPlugin::search(const std::string& key) {
  engine::Completer<SearchResultEntity> done;
  auto fallback = [done, key](const std::string& why) {
    log("search::" + why + "," + callStack());
    SearchResultEntity empty = SearchResultEntity::fromJson(Json::object());
    empty.key = key;
    done.complete(std::move(empty));
  };
  channel_.invokeMethod(
      "search", EncodableMap{{"key", key}},
      {[done, key, fallback](const EncodableValue& answer) {
         const auto* text = answer.getIf<std::string>();
         log("search answer: " + (text ? *text : std::string("(no text)")));
         const Json json = text ? bounded_json::parse<Json>(*text) : Json(Json::value_t::discarded);
         if (json.is_discarded()) return fallback("the answer is no JSON text");
         SearchResultEntity entity = SearchResultEntity::fromJson(json);
         entity.key = key;
         done.complete(std::move(entity));
       },
       [fallback](const channels::MethodError& e) { fallback(e.code + " " + e.message.value_or("")); },
       [fallback] { fallback("not implemented"); }});
  return done.future();
}

engine::Future<void> MethodChannelVuduvizuPlugin::startScreen(const std::string& code, int32_t mode,
                                                              bool shareAudio) {
  log("startScreen::" + code + "," + std::to_string(mode) + "," + (shareAudio ? "true" : "false"));
  installHandler();
  return callWithoutResult(channel_, "startScreen",
                           EncodableMap{{"code", code}, {"cast_mode", mode}, {"share_audio", shareAudio}});
}

engine::Future<void> MethodChannelVuduvizuPlugin::stopScreen(int32_t mode) {
  log("stopScreen::" + std::to_string(mode));
  return callWithoutResult(channel_, "stopScreen", EncodableMap{{"cast_mode", mode}});
}

engine::Future<void> MethodChannelVuduvizuPlugin::appendScreen(const std::string& code) {
  log("appendScreen::" + code);
  return callWithoutResult(channel_, "appendScreen", EncodableMap{{"code", code}});
}

engine::Future<void> MethodChannelVuduvizuPlugin::appendScreens(const std::vector<std::string>& codes) {
  const std::string text = bounded_json::dump(Json(codes));
  log("appendScreens::" + text);
  return callWithoutResult(channel_, "appendScreens", EncodableMap{{"codes", text}});
}

engine::Future<void> MethodChannelVuduvizuPlugin::removeItemScreen(const std::string& code) {
  log("removeItemScreen::" + code);
  return callWithoutResult(channel_, "removeItemScreen", EncodableMap{{"code", code}});
}

engine::Future<void> MethodChannelVuduvizuPlugin::setVolume(int64_t level) {
  log("setVolume::" + std::to_string(level));
  return callWithoutResult(channel_, "setVolume", EncodableMap{{"level", level}});
}

engine::Future<void> MethodChannelVuduvizuPlugin::setShareAudioStatus(bool status) {
  log(std::string("[SHARE_AUDIO] setShareAudioStatus ") + (status ? "true" : "false"));
  return callWithoutResult(channel_, "set_share_audio_status", EncodableMap{{"status", status}});
}

engine::Future<int64_t> MethodChannelVuduvizuPlugin::installAudioDriver() {
  log("[SHARE_AUDIO] installAudioDriver");
  return call<int64_t>(channel_, "install_audio_drive", EncodableValue(), [](const EncodableValue& v) {
    if (!v.is<int32_t>() && !v.is<int64_t>()) throw std::runtime_error("the answer is no integer");
    return v.longValue();
  });
}

engine::Future<bool> MethodChannelVuduvizuPlugin::uninstallAudioDriver() {
  log("[SHARE_AUDIO] uninstallAudioDriver");
  return call<bool>(channel_, "cancel_audio_drive_install", EncodableValue(), truthOf);
}

engine::Future<bool> MethodChannelVuduvizuPlugin::getAudioDriveStatus() {
  log("[SHARE_AUDIO] getAudioDriveStatus");
  return call<bool>(channel_, "get_audio_drive_status", EncodableValue(), truthOf);
}
