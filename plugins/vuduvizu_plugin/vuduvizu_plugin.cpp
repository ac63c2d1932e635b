/*
 * Serves the app's method calls on one channel and sends the casting facade's reports back over it
 * as log lines and state events. handle() logs a call, checks its arguments and picks the handler
 * by name; short calls are answered at once, while screen starts and stops, searches and driver
 * work keep the answer and give it later on the main queue. Facade reports may come from another
 * thread, so they pass through onMain(), which drops them once the plugin is gone. The main box's
 * code decides which state event a report becomes, and reportLock_ guards it because reports and
 * calls can run on different threads.
 */
#include "plugins/vuduvizu_plugin/vuduvizu_plugin.h"

#include <sys/utsname.h>

#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "casting/session/ns_data_factory.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/defaults/user_defaults.h"
#include "platform/dispatch/queue.h"

namespace vuduvizu_plugin {

using channels::EncodableMap;
using channels::EncodableValue;
using channels::MethodResult;

namespace {

// A start has two values, 200000 for the main box and 200 for any other, while kEnded serves both.
// Failures put the error's own code in the same status field.
constexpr int64_t kMainStarted = 200000;
constexpr int64_t kChildStarted = 200;
constexpr int64_t kEnded = 200001;
constexpr uint64_t kRecordFPS = 20;

// The state event of the main box, or of any other.
const char* stateCall(bool main) { return main ? "getCurrState" : "getChildCurrState"; }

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

// The reference points into the call's arguments, so handlers copy what they need before posting
// work. It throws BadArguments, which handle() catches, so it belongs inside that try block.
const EncodableMap& mapOf(const EncodableValue& args) {
  if (const auto* map = args.getIf<EncodableMap>()) return *map;
  throw BadArguments{"the arguments are not a map"};
}

const EncodableValue* entry(const EncodableMap& map, const char* key) {
  return map.find(EncodableValue(key));
}

// An absent entry and one of another type both give nullopt. Callers that must refuse the wrong
// type run requireTexts first.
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

// Accepts the number 1 in either integer width. A missing entry, the text "1" or a floating-point
// 1.0 all mean the other mode.
bool isMode1(const EncodableMap& map) {
  const auto* v = entry(map, "cast_mode");
  return v && (v->is<int32_t>() || v->is<int64_t>()) && v->longValue() == 1;
}

// One field of a box record as the search reply carries it: the server's
// value unchanged, whatever its kind, or an empty text when the key is absent.
nlohmann::json replyField(const defaults::Value& row, const char* key) {
  const auto* v = row.find(key);
  if (!v) return "";
  if (const auto* s = v->string()) return *s;
  // The records come from the server's JSON, so each value has a JSON form.
  if (auto json = casting::toJsonValue(*v)) return nlohmann::json(*json);
  return "";
}

std::string quotedList(const std::vector<std::string>& codes) {
  std::string out = "[";
  for (size_t i = 0; i < codes.size(); ++i) out += (i ? ", \"" : "\"") + codes[i] + "\"";
  return out + "]";
}

}  // namespace

// A null facade means the shared one. The plugin has to be owned by a shared_ptr, since its
// handlers call shared_from_this and weak_from_this, and the delegate is set here, once that owner
// exists. A later registration on the same facade takes the delegate over.
std::shared_ptr<VuduvizuPlugin> VuduvizuPlugin::registerForWireless(
    channels::PluginRegistrar& registrar, casting::BeamKitCast* facade) {
  auto channel = std::make_shared<channels::MethodChannel>(registrar.messenger(), kChannel);
  auto plugin =
      std::make_shared<VuduvizuPlugin>(facade ? *facade : casting::BeamKitCast::shared(), channel);
  plugin->wirelessSDK_.setDelegate(plugin.get());
  registrar.addMethodCallDelegate(plugin, *channel);
  return plugin;
}

VuduvizuPlugin::VuduvizuPlugin(casting::BeamKitCast& facade,
                               std::shared_ptr<channels::MethodChannel> channel)
    : methodChannel_(std::move(channel)), wirelessSDK_(facade) {}

// Clears the delegate only while it is still this instance; one registered later on the same
// facade keeps receiving its reports.
VuduvizuPlugin::~VuduvizuPlugin() {
  // The facade must not report to an instance that is gone.
  if (wirelessSDK_.delegate() == this) wirelessSDK_.setDelegate(nullptr);
}

// Each branch either answers through the reference or hands the result on. Handlers that take the
// unique_ptr by reference move it out only after their last check that can throw, so the catch
// block still has a result to answer with. The log line goes first, so refused and unknown calls
// are traced too.
void VuduvizuPlugin::handle(const channels::MethodCall& call,
                            std::unique_ptr<MethodResult> result) {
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
    } else if (m == "startScreen") {
      startScreen(mapOf(call.arguments), result);
    } else if (m == "stopScreen") {
      stopScreen(mapOf(call.arguments), result);
    } else if (m == "search") {
      search(mapOf(call.arguments), result);
    } else if (m == "appendScreen") {
      appendScreen(mapOf(call.arguments), *result);
    } else if (m == "removeItemScreen") {
      removeItemScreen(mapOf(call.arguments), *result);
    } else if (m == "appendScreens") {
      appendScreens(mapOf(call.arguments), *result);
    } else if (m == "get_audio_drive_status") {
      getAudioDriveStatus(*result);
    } else if (m == "install_audio_drive") {
      collectionShareAudio_ = "1";
      runDriverWork(std::move(result), [](AudioDriver& driver) {
        // Answers 1 for installed now, 2 for failed and 3 for already there. The check runs on the
        // driver queue, right before the install, so of two requests in a row the second sees what
        // the first did: 1, then 3.
        int32_t code = 3;
        const char* text = "音频插件已安装";
        if (!driver.isInstalled()) {
          const bool ok = driver.install();
          code = ok ? 1 : 2;
          text = ok ? "音频插件安装成功" : "音频插件安装失败";
        }
        return std::make_pair(std::string("[SHARE_AUDIO] installSDKAudioDriver end: ") + text,
                              EncodableValue(code));
      });
    } else if (m == "cancel_audio_drive_install") {
      collectionShareAudio_ = "1";
      runDriverWork(std::move(result), [](AudioDriver& driver) {
        const bool removed = driver.uninstall();
        return std::make_pair(std::string("[SHARE_AUDIO] uninstallAudioDriver result: ") +
                                  (removed ? "true" : "false"),
                              EncodableValue(removed));
      });
    } else if (m == "set_share_audio_status") {
      setShareAudioStatus(mapOf(call.arguments), *result);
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
  // A call without user_name stores an empty text, whereas initConfig leaves the name unset.
  wirelessConfig_->userName = textIfAny(args, "user_name").value_or(std::string());
  result.success();
}

void VuduvizuPlugin::updateServerUrl(const EncodableMap& args, MethodResult& result) {
  requireTexts(args);
  auto url = textIfAny(args, "server_url");
  // Without the setting too, the configuration holds no server.
  if (!url) url = defaults::UserDefaults::standard().string(kDefaultServerURLKey);
  // A server_url that is present but empty is taken as it is; only a missing one falls back to the
  // stored setting. After initConfig the facade holds this same object, so the change needs no new
  // initialConfiguration.
  wirelessConfig_->serverURL = url;
  result.success();
}

void VuduvizuPlugin::initConfig(const EncodableMap& args, MethodResult& result) {
  // requiredText throws before the assignment happens, so a refused call leaves the old
  // configuration whole. A user_name of another type is not refused but counts as no name.
  wirelessConfig_->serverURL = requiredText(args, "server_url");
  wirelessConfig_->userName = textIfAny(args, "user_name");
  wirelessSDK_.initialConfiguration(wirelessConfig_);
  // Reset first, so a true from an earlier initConfig does not survive a call without apple_cpu
  // "1".
  wirelessSDK_.setIsHardcode(false);
  if (textIfAny(args, "apple_cpu") == std::optional<std::string>("1"))
    wirelessSDK_.setIsHardcode(true);
  {
    std::lock_guard guard(reportLock_);
    logSDK_ = textIfAny(args, "mivo_log_enable");
  }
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

void VuduvizuPlugin::startScreen(const EncodableMap& args, std::unique_ptr<MethodResult>& result) {
  // The arguments are read into values here because the block below runs later, when the call's
  // map may be gone. A share_audio that is missing or not a bool counts as false.
  const auto* share = entry(args, "share_audio");
  const bool shareAudio = share && share->is<bool>() && share->as<bool>();
  const std::optional<std::string> code = textIfAny(args, "code");
  const bool mode1 = isMode1(args);
  auto self = shared_from_this();
  std::shared_ptr<MethodResult> answer(std::move(result));
  dispatch::mainQueue().async([self, code, shareAudio, mode1, answer] {
    self->sendLog(kPluginLogTag, std::string("[SHARE_AUDIO] setShareAudioStatus: ") +
                                     (shareAudio ? "true" : "false"));
    self->wirelessSDK_.setValueForOption(shareAudio ? "0" : "1", "audioModel");
    {
      // Recorded before the start, so a report that arrives at once from another thread is already
      // matched to the main box. A missing code clears the previous one.
      std::lock_guard guard(self->reportLock_);
      self->mainCastCode_ = code;
    }
    if (!code) {
      // Nothing to start; the call is answered as refused.
      const std::string what = "startScreen: \"code\" is missing or not a text";
      self->sendLog(kPluginLogTag, what);
      answer->error("bad_arguments", what);
      return;
    }
    if (mode1) {
      // The outcome of a mirroring start is not the channel's: the app's own
      // state wait covers a start that never reports.
      self->wirelessSDK_.startAirPlayWithCode(
          *code, [self](bool, const std::optional<casting::LinkError>&) {
            self->onMain(
                [](VuduvizuPlugin& plugin) { plugin.sendLog(kPluginLogTag, "startAirPlay"); });
          });
    } else {
      self->wirelessSDK_.startCastWithCode(*code);
    }
    // Success means the start was requested. Whether the cast came up follows separately, as a
    // state event from the facade's reports.
    answer->success();
  });
}

// Takes the answer only once the arguments have passed.
void VuduvizuPlugin::stopScreen(const EncodableMap& args, std::unique_ptr<MethodResult>& result) {
  const bool mode1 = isMode1(args);
  auto self = shared_from_this();
  std::shared_ptr<MethodResult> answer(std::move(result));
  dispatch::mainQueue().async([self, mode1, answer] {
    // Read once, before the stop can change it, so exactly one of the two answers below is given:
    // ahead of the stop when nothing was casting, after it otherwise. The stop itself is requested
    // in both cases.
    const bool casting = self->wirelessSDK_.isCasting();
    if (!casting) answer->success();
    if (mode1) {
      self->wirelessSDK_.stopAirPlay([self](bool, const std::optional<casting::LinkError>&) {
        self->onMain([](VuduvizuPlugin& plugin) {
          plugin.sendLog(kPluginLogTag, "stopAirPlay");
          // This callback brings no code, so the end of mirroring is sent directly as the main
          // event with an empty tp_code and 200001.
          plugin.sendStateAs("getCurrState", "", kEnded);
        });
      });
    } else {
      self->wirelessSDK_.stopAllCast();
    }
    {
      // From here until the next startScreen with a code, isMainCode is false for every code, so
      // reports go out as child events.
      std::lock_guard guard(self->reportLock_);
      self->mainCastCode_.reset();
    }
    if (casting) answer->success();
  });
}

void VuduvizuPlugin::appendScreen(const EncodableMap& args, MethodResult& result) {
  requireTexts(args);
  wirelessSDK_.addCastWithCodeArray(
      std::vector<std::string>{textIfAny(args, "code").value_or(std::string())});
  result.success();
}

void VuduvizuPlugin::removeItemScreen(const EncodableMap& args, MethodResult& result) {
  requireTexts(args);
  const auto code = textIfAny(args, "code").value_or(std::string());
  // When nothing is casting the facade is not called, and the app still gets success.
  if (wirelessSDK_.isCasting())
    wirelessSDK_.removeCastWithCodeArray(std::vector<std::string>{code});
  result.success();
}

void VuduvizuPlugin::appendScreens(const EncodableMap& args, MethodResult& result) {
  requireTexts(args);
  // The entry is a text that itself holds a JSON array, such as ["A1","B2"]. An empty array is
  // accepted and handed on as an empty list; anything else that is not a list of texts is refused
  // before the facade is touched.
  const auto text = requiredText(args, "codes");
  auto codes = convertStringToArray(text);
  if (!codes) throw BadArguments{"\"codes\" is not a JSON array of texts"};
  sendLog(kPluginLogTag, "jsonString: " + text + ", codeArr: " + quotedList(*codes));
  wirelessSDK_.addCastWithCodeArray(*codes);
  result.success();
}

// Takes the answer only once the arguments have passed.
void VuduvizuPlugin::search(const EncodableMap& args, std::unique_ptr<MethodResult>& result) {
  const auto* keyValue = entry(args, "key");
  sendLog(kPluginLogTag,
          "search code:" +
              (keyValue && keyValue->is<std::string>() ? keyValue->as<std::string>() : ""));
  const std::string key = requiredText(args, "key");
  std::shared_ptr<MethodResult> answer(std::move(result));
  // A pending search does not keep the plugin alive. If the plugin has gone by then, the log lines
  // are skipped but the app still gets its answer, unlike driver work, which then goes unanswered.
  std::weak_ptr<VuduvizuPlugin> weak = weak_from_this();
  // Answered on the main queue, where the channel is served, whatever thread
  // the facade reports on.
  auto finish = [weak, answer](std::vector<std::string> lines, std::string reply) {
    dispatch::mainQueue().async([weak, answer, lines = std::move(lines), reply = std::move(reply)] {
      if (auto self = weak.lock())
        for (const auto& line : lines) self->sendLog(kPluginLogTag, line);
      answer->success(EncodableValue(reply));
    });
  };
  wirelessSDK_.queryScreenBoxInformation(
      key,
      [key, finish](const std::vector<defaults::Value>& rows) {
        std::vector<std::string> lines{"search success"};
        nlohmann::json records = nlohmann::json::array();
        for (const auto& row : rows) {
          // A row that is not a dictionary still adds an empty object, so the result has as many
          // records as the server sent rows. A dictionary row gets all six fields, with an empty
          // text for an absent one.
          nlohmann::json record = nlohmann::json::object();
          if (row.isDict()) {
            for (const char* field :
                 {"office_name", "floor_name", "tp_code", "room_name", "box_status", "lan_ip"})
              record[field] = replyField(row, field);
            lines.push_back("dictionaryString: " +
                            casting::toJsonText(row, false).value_or(std::string()));
          }
          records.push_back(std::move(record));
        }
        const nlohmann::json reply{
            {"message", "OK"}, {"result", std::move(records)}, {"status", 1}, {"key", key}};
        std::string text = bounded_json::dump(reply);
        // The log line copies the text before the next line moves it into the answer.
        lines.push_back("searchString: " + text);
        finish(std::move(lines), std::move(text));
      },
      [key, finish](const std::optional<casting::LinkError>&) {
        const nlohmann::json reply{
            {"result", nlohmann::json::array()}, {"status", 0}, {"key", key}};
        finish({"ssearch error"}, bounded_json::dump(reply));
      });
}

// Asks the driver directly instead of through the driver queue, so the answer does not wait for an
// install or a removal in progress.
void VuduvizuPlugin::getAudioDriveStatus(MethodResult& result) {
  const bool installed = audioDriver_->isInstalled();
  sendLog(kPluginLogTag,
          std::string("[SHARE_AUDIO] getAudioDriveStatus: ") + (installed ? "true" : "false"));
  result.success(EncodableValue(installed));
}

void VuduvizuPlugin::setShareAudioStatus(const EncodableMap& args, MethodResult& result) {
  const auto* status = entry(args, "status");
  const bool share = status && status->is<bool>() && status->as<bool>();
  sendLog(kPluginLogTag,
          std::string("[SHARE_AUDIO] setShareAudioStatus: ") + (share ? "true" : "false"));
  wirelessSDK_.setValueForOption(share ? "0" : "1", "audioModel");
  result.success();
}

void VuduvizuPlugin::runDriverWork(
    std::unique_ptr<MethodResult> result,
    std::function<std::pair<std::string, EncodableValue>(AudioDriver&)> work) {
  // One driver script at a time: an install and a removal must not overlap.
  static dispatch::SerialQueue driverQueue("casting.audio-driver");
  // The queue above is static, so the plugin instances share it and their driver work is
  // serialised too. The work returns the log line and the value to answer with; it is given the
  // driver itself, so it does not need the plugin to stay alive while it runs.
  std::weak_ptr<VuduvizuPlugin> weak = weak_from_this();
  std::shared_ptr<MethodResult> answer(std::move(result));
  driverQueue.async([weak, answer, work = std::move(work), driver = audioDriver_] {
    // When the plugin is gone before its turn comes, the driver is left untouched.
    if (weak.expired()) return;
    // Times the work alone, without the wait in the queue; 20 ms is written as 0.020.
    const auto start = std::chrono::steady_clock::now();
    auto outcome = work(*driver);
    std::string line = std::move(outcome.first);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char elapsed[32];
    std::snprintf(elapsed, sizeof elapsed, "%.3f", seconds);
    line += std::string(", 执行时间: ") + elapsed + " 秒";
    // The channel is served on the main queue.
    dispatch::mainQueue().async(
        [weak, answer, line = std::move(line), value = std::move(outcome.second)] {
          auto self = weak.lock();
          if (!self) return;
          self->sendLog(kPluginLogTag, line);
          answer->success(value);
        });
  });
}

// Runs the step at once when already on the main queue, so its messages are sent before this
// returns, and posts it otherwise. The weak pointer lets a queued step find the plugin gone
// instead of prolonging its life.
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

// Main or child is decided when the report arrives, not when the step runs, so a stop or a new
// start in between does not change it. For A1 as the main code the app gets getCurrState with
// 200000, otherwise getChildCurrState with 200.
void VuduvizuPlugin::beamKitCastSuccessful(const std::string& code) {
  const bool main = isMainCode(code);
  onMain([code, main](VuduvizuPlugin& self) {
    self.sendLog(kPluginLogTag, "beamKitCastSuccessful: " + code);
    self.sendStateAs(stateCall(main), code,
                     main ? kMainStarted : kChildStarted);
  });
}

void VuduvizuPlugin::beamKitCastFailure(const std::string& code, const casting::LinkError& error) {
  const bool main = isMainCode(code);
  // Only the error's code is copied, since the error is the caller's and may be gone when the step
  // runs.
  onMain([code, main, status = error.code](VuduvizuPlugin& self) {
    self.sendLog(kPluginLogTag, "beamKitCastFailure: " + code);
    self.sendStateAs(stateCall(main), code, status);
  });
}

void VuduvizuPlugin::beamKitCastDisconnect(const std::string& code,
                                           const std::optional<casting::LinkError>& error) {
  const int64_t status = error ? error->code : kEnded;
  const bool main = isMainCode(code);
  onMain([code, main, status](VuduvizuPlugin& self) {
    self.sendLog(kPluginLogTag, "beamKitCastDisconnect: " + code);
    self.sendStateAs(stateCall(main), code, status);
  });
}

void VuduvizuPlugin::beamKitCastLogOutput(const std::string& line, casting::BKLogLevelType level) {
  // Checked before posting, so a silenced line costs no queue entry. Only "0" silences; an unset
  // value relays.
  if (logSDK() == std::optional<std::string>("0")) return;
  onMain([line, level](VuduvizuPlugin& self) {
    self.sendLog(kSdkLogTag,
                 "levelType: " + std::to_string(static_cast<unsigned>(level)) + ", log: " + line);
  });
}

// An unset main code equals no text, not even an empty one. The lock is needed because startScreen
// and stopScreen write the code on the main queue while reports may be compared on another thread.
bool VuduvizuPlugin::isMainCode(const std::string& code) const {
  std::lock_guard guard(reportLock_);
  return mainCastCode_ == code;
}

void VuduvizuPlugin::sendLog(const char* tag, const std::string& text) const {
  if (!methodChannel_) return;
  methodChannel_->invokeMethod("logD", EncodableMap{{"tag", tag}, {"msg", text}});
}

void VuduvizuPlugin::sendStateAs(const char* method, const std::string& code,
                                 int64_t status) const {
  if (!methodChannel_) return;
  // The record travels as JSON text inside the map rather than as a nested map, for example data =
  // {"status":200,"tp_code":"A1"}.
  const auto data = convertDictionaryToString(EncodableMap{{"tp_code", code}, {"status", status}});
  methodChannel_->invokeMethod(method, EncodableMap{{"data", data}});
}

// Takes texts, bools and integers under text keys. A single key or value of another kind, a
// floating-point number or null included, makes the whole result empty rather than leaving that
// entry out.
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
  // A text that is not UTF-8 fails the writing, and the channel's answer is then empty.
  try {
    return out.dump();
  } catch (const nlohmann::json::exception&) {
    return std::string();
  }
}

std::optional<std::vector<std::string>> VuduvizuPlugin::convertStringToArray(
    const std::string& text) {
  const auto json = bounded_json::parse<nlohmann::json>(text);
  // Text that is not valid JSON ends up as nullopt too. An empty array gives an empty list, which
  // callers can tell from nullopt, and one item that is not a text rejects the whole list, so no
  // partial list is handed on.
  if (!json.is_array()) return std::nullopt;
  std::vector<std::string> codes;
  for (const auto& item : json) {
    if (!item.is_string()) return std::nullopt;
    codes.push_back(item.get<std::string>());
  }
  return codes;
}

}  // namespace vuduvizu_plugin
