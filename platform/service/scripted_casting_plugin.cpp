/*
 * Answers the casting method calls from scripted data and sends cast states back over the same
 * channel. A call is first logged, then parked without an answer, held for later, or answered at
 * once. Starting, adding, stopping and removing boxes answer the call before reporting a state.
 * The main code, set by a start and cleared by a failed start or a stop, decides which method name
 * a state is sent under.
 */
#include "platform/service/scripted_casting_plugin.h"

#include <nlohmann/json.hpp>

namespace service {

namespace {

using channels::EncodableMap;
using channels::EncodableValue;
using Json = nlohmann::ordered_json;

constexpr int64_t kMainStarted = 200000;
constexpr int64_t kChildStarted = 200;
constexpr int64_t kEnded = 200001;
constexpr int64_t kNotFound = 4046;

// Maps, texts, booleans and integers are converted, maps recursively. Map entries whose key is no
// text are dropped, and any other kind of value becomes null.
Json jsonOf(const EncodableValue& v) {
  if (const auto* s = v.getIf<std::string>()) return *s;
  if (const auto* b = v.getIf<bool>()) return *b;
  if (v.is<int32_t>() || v.is<int64_t>()) return v.longValue();
  if (const auto* m = v.getIf<EncodableMap>()) {
    Json out = Json::object();
    for (const auto& [key, value] : *m)
      if (const auto* k = key.getIf<std::string>()) out[*k] = jsonOf(value);
    return out;
  }
  return nullptr;
}

// Null arguments, a missing key and a value of another type all give empty text, so callers need
// no checks of their own.
std::string text(const EncodableMap* args, const char* key) {
  const auto* v = args ? args->find(EncodableValue(key)) : nullptr;
  return v && v->is<std::string>() ? v->as<std::string>() : "";
}

// Falls back to 0 in the same way, so a stopScreen without "cast_mode" is handled as mode 0.
int64_t integer(const EncodableMap* args, const char* key) {
  const auto* v = args ? args->find(EncodableValue(key)) : nullptr;
  return v && (v->is<int32_t>() || v->is<int64_t>()) ? v->longValue() : 0;
}

}  // namespace

ScriptedCastingPlugin::ScriptedCastingPlugin(channels::BinaryMessenger& messenger,
                                             std::function<void(std::function<void()>)> later)
    : channel_(&messenger, "mivo_method_call"), later_(std::move(later)) {
  channel_.setMethodCallHandler(
      [this](const channels::MethodCall& call, std::unique_ptr<channels::MethodResult> result) {
        handle(call, std::move(result));
      });
}

// Reports handed to later_ may outlive the plugin. They share the alive_ flag and return once it
// is false, before touching a member.
ScriptedCastingPlugin::~ScriptedCastingPlugin() {
  *alive_ = false;
  channel_.setMethodCallHandler(nullptr);
}

// A scripted status wins, even for a code that is in no box. Otherwise a known box succeeds with
// the main or the added status, and an unknown code is not found.
int64_t ScriptedCastingPlugin::startStatusOf(const std::string& code, bool main) const {
  if (auto it = startStatus.find(code); it != startStatus.end()) return it->second;
  for (const auto& box : boxes)
    if (box.code == code) return main ? kMainStarted : kChildStarted;
  return kNotFound;
}

void ScriptedCastingPlugin::report(const std::string& method, const std::string& code, int64_t status) {
  // Checked when the report is made, not when it is sent: a code made quiet later does not stop a
  // report already queued.
  if (quietCodes.count(code)) return;
  // The flag is captured as a shared pointer of its own, because reading it through this would
  // fail after the plugin is gone.
  auto send = [this, alive = alive_, method, code, status] {
    if (!*alive) return;
    const std::string data = Json{{"tp_code", code}, {"status", status}}.dump();
    channel_.invokeMethod(method, EncodableMap{{"data", data}});
  };
  if (later_) later_(send); else send();
}

void ScriptedCastingPlugin::reportState(const std::string& code, int64_t status) {
  report(code == mainCode_ ? "getCurrState" : "getChildCurrState", code, status);
}

void ScriptedCastingPlugin::handle(const channels::MethodCall& call,
                                   std::unique_ptr<channels::MethodResult> result) {
  const std::string& m = call.method;
  // Logged before any script applies, so silent and held calls appear in calls() too.
  calls_.push_back(m + " " + jsonOf(call.arguments).dump());
  // Silence comes before holding: a method in both sets is not answered. The result object is
  // kept, not dropped, as long as the plugin lives.
  if (silentMethods.count(m)) {
    unanswered_.push_back(std::move(result));
    return;
  }
  if (heldMethods.count(m)) {
    held_.emplace_back(call, std::move(result));
    return;
  }
  answer(call, std::move(result));
}

// Goes straight to answer(), so the call is let through even while its method is still in
// heldMethods. An index past the end does nothing.
void ScriptedCastingPlugin::answerHeld(size_t index) {
  if (index >= held_.size()) return;
  auto [call, result] = std::move(held_[index]);
  // The entry is moved out before it is erased. Later calls move down by one: after answering 0 of
  // three, the former 1 is the new 0.
  held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
  answer(call, std::move(result));
}

void ScriptedCastingPlugin::answer(const channels::MethodCall& call,
                                   std::unique_ptr<channels::MethodResult> result) {
  const auto* args = call.arguments.getIf<EncodableMap>();
  const std::string& m = call.method;
  if (m == "initConfig" || m == "set_share_audio_status") {
    result->success();
  } else if (m == "search") {
    const std::string key = text(args, "key");
    Json rows = Json::array();
    // A box matches when its code or room contains the key; an empty key finds nothing.
    for (const auto& box : boxes)
      if (!key.empty() && (box.code.find(key) != std::string::npos || box.room.find(key) != std::string::npos)) {
        Json row{{"tp_code", box.code}, {"room_name", box.room}, {"office_name", box.office},
                 {"box_status", box.boxStatus}};
        if (!box.lanIp.empty()) row["lan_ip"] = box.lanIp;
        rows.push_back(std::move(row));
      }
    // The rows go back as JSON text inside one string value, not as a channel map.
    result->success(EncodableValue(Json{{"status", 1}, {"result", rows}}.dump()));
  } else if (m == "startScreen") {
    const std::string code = text(args, "code");
    mainCode_ = code;
    result->success();
    const int64_t status = startStatusOf(code, true);
    // Any status but 200000 counts as a failed start, scripted ones included. The main code is
    // then empty, so the report below names its method itself; reportState would send it as a
    // child state.
    if (status != kMainStarted) mainCode_.clear();
    // A failed start still reports as the main box.
    report("getCurrState", code, status);
  } else if (m == "stopScreen") {
    // Copied before clearing, since the report still needs the stopped code.
    const std::string code = mainCode_;
    mainCode_.clear();
    result->success();
    // Mode 1 ends with the empty code, mode 0 with the stopped box's.
    report("getCurrState", integer(args, "cast_mode") == 1 ? "" : code, kEnded);
  } else if (m == "appendScreen" || m == "appendScreens") {
    std::vector<std::string> codes;
    if (m == "appendScreen") {
      codes.push_back(text(args, "code"));
    } else {
      // Parsing without exceptions turns bad text into a discarded value, which is no array and so
      // gets the error answer with no states reported.
      const Json list = Json::parse(text(args, "codes"), nullptr, false);
      if (!list.is_array()) return result->error("bad_arguments", "\"codes\" is not a JSON array of texts");
      for (const auto& c : list)
        if (c.is_string()) codes.push_back(c.get<std::string>());
    }
    result->success();
    for (const auto& code : codes) reportState(code, startStatusOf(code, false));
  } else if (m == "removeItemScreen") {
    const std::string code = text(args, "code");
    result->success();
    // With no main cast running, the removal is answered but reports no state.
    if (!mainCode_.empty()) reportState(code, kEnded);
  } else if (m == "install_audio_drive") {
    // The answer is 3 when the driver is already there, 1 when this call installs it and 2 when
    // installWorks is false.
    int32_t answer = 3;
    if (!driverInstalled) {
      driverInstalled = installWorks;
      answer = installWorks ? 1 : 2;
    }
    result->success(EncodableValue(answer));
  } else if (m == "cancel_audio_drive_install") {
    // The answer tells whether there was a driver to remove, so a second call in a row gives
    // false.
    const bool removed = driverInstalled;
    driverInstalled = false;
    result->success(EncodableValue(removed));
  } else if (m == "get_audio_drive_status") {
    result->success(EncodableValue(driverInstalled));
  } else {
    result->notImplemented();  // "setVolume" among them
  }
}

}  // namespace service
