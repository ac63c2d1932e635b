#include "plugins/vuduvizu_plugin/vuduvizu_plugin.h"

#include <sys/utsname.h>

#include <nlohmann/json.hpp>

#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/queue.h"

namespace vuduvizu_plugin {

using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodResult;

namespace {

constexpr int64_t kMainStarted = 200000;
constexpr int64_t kChildStarted = 200;
constexpr int64_t kEnded = 200001;
constexpr uint64_t kRecordFPS = 20;

// The kernel's release, as the system reports it.
std::string systemVersion() {
  utsname names{};
  if (uname(&names) != 0) return std::string();
  return names.release;
}

// A call the table cannot serve: its argument map, or a required entry, is
// missing or of another type.
struct BadArguments {
  std::string what;
};

const EncodableMap& mapOf(const EncodableValue& args) {
  if (const auto* map = args.getIf<EncodableMap>()) return *map;
  throw BadArguments{"the arguments are not a map"};
}

const EncodableValue* entry(const EncodableMap& map, const char* key) { return map.find(EncodableValue(key)); }

std::optional<std::string> textIfAny(const EncodableMap& map, const char* key) {
  const auto* v = entry(map, key);
  if (!v) return std::nullopt;
  if (const auto* s = v->getIf<std::string>()) return *s;
  return std::nullopt;
}

// A map all of whose values are texts: anything else is refused.
void requireTexts(const EncodableMap& map) {
  for (const auto& [key, value] : map)
    if (!value.is<std::string>()) throw BadArguments{"a value of the map is not a text"};
}

std::string requiredText(const EncodableMap& map, const char* key) {
  if (auto text = textIfAny(map, key)) return *text;
  throw BadArguments{std::string("\"") + key + "\" is missing or not a text"};
}

}  // namespace

std::shared_ptr<VuduvizuPlugin> VuduvizuPlugin::registerForWireless(channels::PluginRegistrar& registrar,
                                                                    casting::BeamKitCast* facade) {
  auto channel = std::make_shared<channels::MethodChannel>(registrar.messenger(), kChannel);
  auto plugin = std::make_shared<VuduvizuPlugin>(facade ? *facade : casting::BeamKitCast::shared(), channel);
  plugin->wirelessSDK_.setDelegate(plugin.get());
  registrar.addMethodCallDelegate(plugin, *channel);
  return plugin;
}

VuduvizuPlugin::VuduvizuPlugin(casting::BeamKitCast& facade, std::shared_ptr<channels::MethodChannel> channel)
    : methodChannel_(std::move(channel)), wirelessSDK_(facade) {}

VuduvizuPlugin::~VuduvizuPlugin() {
  // The facade must not report to an instance that is gone.
  if (wirelessSDK_.delegate() == this) wirelessSDK_.setDelegate(nullptr);
}

void VuduvizuPlugin::handle(const channels::MethodCall& call, std::unique_ptr<MethodResult> result) {
  sendLog(kPluginLogTag, "callMethod: " + call.method);
  const auto& m = call.method;
  try {
    if (m == "getPlatformVersion") {
      result->success(EncodableValue("macOS " + systemVersion()));
    } else if (m == "setUsername") {
      setUsername(mapOf(call.arguments), *result);
    } else if (m == "updateServerUrl") {
      updateServerUrl(mapOf(call.arguments), *result);
    } else if (m == "initConfig") {
      initConfig(mapOf(call.arguments), *result);
    } else if (m == "init") {
      mapOf(call.arguments);
      handleInit(*result);
    } else if (m == "isInit") {
      result->success(EncodableValue(sdkInited_));
    } else {
      result->notImplemented();
    }
  } catch (const BadArguments& bad) {
    // Answered before any step ran, so the call changed nothing.
    sendLog(kPluginLogTag, m + ": " + bad.what);
    result->error("bad_arguments", m + ": " + bad.what);
  }
}

void VuduvizuPlugin::setUsername(const EncodableMap& args, MethodResult& result) {
  requireTexts(args);
  wirelessConfig_->userName = textIfAny(args, "user_name").value_or(std::string());
  result.success();
}

void VuduvizuPlugin::updateServerUrl(const EncodableMap& args, MethodResult& result) {
  requireTexts(args);
  auto url = textIfAny(args, "server_url");
  if (!url) url = defaults::UserDefaults::standard().string(kDefaultServerURLKey);
  if (!url) throw BadArguments{"no \"server_url\" and no default server is configured"};
  wirelessConfig_->serverURL = *url;
  result.success();
}

void VuduvizuPlugin::initConfig(const EncodableMap& args, MethodResult& result) {
  wirelessConfig_->serverURL = requiredText(args, "server_url");
  wirelessConfig_->userName = textIfAny(args, "user_name");
  wirelessSDK_.initialConfiguration(wirelessConfig_);
  wirelessSDK_.setIsHardcode(false);
  if (textIfAny(args, "apple_cpu") == std::optional<std::string>("1")) wirelessSDK_.setIsHardcode(true);
  logSDK_ = textIfAny(args, "mivo_log_enable");
  sendLog(kPluginLogTag, "userName: " + wirelessConfig_->userName.value_or(std::string()) +
                             ", serverURL: " + wirelessConfig_->serverURL.value_or(std::string()));
  result.success();
}

void VuduvizuPlugin::handleInit(MethodResult& result) {
  sdkInited_ = true;
  sendLog(kPluginLogTag, "sdkInited: true");
  wirelessSDK_.setRecordFPS(kRecordFPS);
  result.success(EncodableValue(sdkInited_));
}

void VuduvizuPlugin::onMain(std::function<void(VuduvizuPlugin&)> step) {
  std::weak_ptr<VuduvizuPlugin> weak = weak_from_this();
  auto run = [weak, step = std::move(step)] {
    if (auto self = weak.lock()) step(*self);
  };
  auto& main = dispatch::mainQueue();
  if (main.isCurrent()) {
    run();
  } else {
    main.async(std::move(run));
  }
}

void VuduvizuPlugin::beamKitCastSuccessful(const std::string& code) {
  onMain([code](VuduvizuPlugin& self) {
    self.sendLog(kPluginLogTag, "beamKitCastSuccessful: " + code);
    self.sendState(code, self.mainCastCode_ == code ? kMainStarted : kChildStarted);
  });
}

void VuduvizuPlugin::beamKitCastFailure(const std::string& code, const casting::LinkError& error) {
  onMain([code, status = error.code](VuduvizuPlugin& self) {
    self.sendLog(kPluginLogTag, "beamKitCastFailure: " + code);
    self.sendState(code, status);
  });
}

void VuduvizuPlugin::beamKitCastDisconnect(const std::string& code, const std::optional<casting::LinkError>& error) {
  const int64_t status = error ? error->code : kEnded;
  onMain([code, status](VuduvizuPlugin& self) {
    self.sendLog(kPluginLogTag, "beamKitCastDisconnect: " + code);
    self.sendState(code, status);
  });
}

void VuduvizuPlugin::beamKitCastLogOutput(const std::string& line, casting::BKLogLevelType level) {
  onMain([line, level](VuduvizuPlugin& self) {
    if (self.logSDK_ == std::optional<std::string>("0")) return;
    self.sendLog(kSdkLogTag, "levelType: " + std::to_string(static_cast<unsigned>(level)) + ", log: " + line);
  });
}

void VuduvizuPlugin::sendLog(const char* tag, const std::string& text) const {
  if (!methodChannel_) return;
  methodChannel_->invokeMethod("logD", EncodableMap{{"tag", tag}, {"msg", text}});
}

void VuduvizuPlugin::sendState(const std::string& code, int64_t status) const {
  if (!methodChannel_) return;
  const bool main = mainCastCode_ == code;
  const auto data = convertDictionaryToString(EncodableMap{{"tp_code", code}, {"status", status}});
  methodChannel_->invokeMethod(main ? "getCurrState" : "getChildCurrState", EncodableMap{{"data", data}});
}

std::string VuduvizuPlugin::convertDictionaryToString(const EncodableMap& map) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : map) {
    const auto* name = key.getIf<std::string>();
    if (!name) return std::string();
    if (const auto* s = value.getIf<std::string>()) {
      out[*name] = *s;
    } else if (const auto* b = value.getIf<bool>()) {
      out[*name] = *b;
    } else if (value.is<int32_t>() || value.is<int64_t>()) {
      out[*name] = value.longValue();
    } else {
      return std::string();
    }
  }
  try {
    return out.dump();
  } catch (const nlohmann::json::exception&) {
    return std::string();  // a text that is not UTF-8
  }
}

std::optional<std::vector<std::string>> VuduvizuPlugin::convertStringToArray(const std::string& text) {
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_array()) return std::nullopt;
  std::vector<std::string> codes;
  for (const auto& item : json) {
    if (!item.is_string()) return std::nullopt;
    codes.push_back(item.get<std::string>());
  }
  return codes;
}

}  // namespace vuduvizu_plugin
