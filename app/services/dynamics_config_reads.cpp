/*
 * Reads dynamic configuration and A/B test values from the host and returns them as JSON or text.
 * The configuration getters look in dynamics_manager's cache first, then await
 * getQecoreDynaConfig, and store the raw answer only once it has passed their checks. Unusable
 * answers are logged through loggedAnswer, which masks credentials, and replaced by none, an empty
 * object or the caller's default. The A/B getters go straight to the host and bypass the cache.
 */
#include "app/services/dynamics_config_reads.h"

#include "app/services/api2_host.h"
#include "app/services/convert_utils.h"
#include "app/services/dynamics_manager.h"
#include "app/services/json_text.h"
#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr char kMasked[] = "<redacted>";

void logTypeError(const std::string& key, const channels::EncodableValue& answer) {
  LogUtil::error("dynamics_manager", "qecore 动态配置 " + key + " 返回类型错误 ret:" +
                                         DynamicsConfigReads::loggedAnswer(key, answer) +
                                         " runtimeType:" + hostValueTypeName(answer));
}

// Turns the JSON library's parse error into a FormatError that names the key, so callers see one
// error type for malformed text.
Json decode(const std::string& key, const std::string& text) {
  try {
    return Json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw FormatError("configuration " + key + " is not JSON: " + e.what());
  }
}

// The AI-minutes settings carry the secret half of a key pair at appkey.sk.
std::string maskAppKeySecret(const std::string& text) {
  Json json;
  try {
    json = Json::parse(text);
  } catch (const nlohmann::json::exception&) {
    // Without a parsed structure the secret cannot be located, so the whole text is withheld.
    return kMasked;
  }
  if (json.is_object()) {
    auto appkey = json.find("appkey");
    // Only the secret member is replaced: {"appkey": {"ak": "a", "sk": "b"}} keeps "ak" and logs
    // "sk" as <redacted>. The is_object test must precede contains and the indexing.
    if (appkey != json.end() && appkey->is_object() && appkey->contains("sk"))
      (*appkey)["sk"] = kMasked;
  }
  return toJsonText(json);
}

// The key is a reference and is read while the message is built, before the wait. Code that used
// it after the co_await would depend on the caller's string still being alive; both callers await
// at once with a copy of their own.
QCoro::Task<channels::EncodableValue> askAbTest(const std::string& key) {
  const Json params = {{"featureKey", key}};
  Front2NAMessage ask{"front_msg_type_normal", "front_call_native_ABTest", toJsonText(params)};
  co_return co_await AppRuntime::instance().api2Host.toHostMessage(std::move(ask));
}

}  // namespace

// Tries each type the value may hold and recurses into lists and maps.
Json encodableToJson(const channels::EncodableValue& value) {
  using channels::EncodableValue;
  if (value.isNull()) return nullptr;
  if (const bool* b = value.getIf<bool>()) return *b;
  if (value.is<int32_t>() || value.is<int64_t>()) return value.longValue();
  if (const double* d = value.getIf<double>()) return *d;
  if (const std::string* s = value.getIf<std::string>()) return *s;
  if (const auto* list = value.getIf<channels::EncodableList>()) {
    Json out = Json::array();
    for (const auto& item : *list) out.push_back(encodableToJson(item));
    return out;
  }
  if (const auto* map = value.getIf<channels::EncodableMap>()) {
    Json out = Json::object();
    for (const auto& [k, v] : *map) {
      const std::string* name = k.getIf<std::string>();
      // JSON object keys must be text, so another key is written as its JSON form: the integer 7
      // becomes "7". If the map also has the text key "7", the entry visited later overwrites the
      // earlier one.
      out[name ? *name : toJsonText(encodableToJson(k))] = encodableToJson(v);
    }
    return out;
  }
  if (const auto* bytes = value.getIf<std::vector<uint8_t>>()) return Json(*bytes);
  if (const auto* ints = value.getIf<std::vector<int32_t>>()) return Json(*ints);
  if (const auto* longs = value.getIf<std::vector<int64_t>>()) return Json(*longs);
  if (const auto* reals = value.getIf<std::vector<double>>()) return Json(*reals);
  if (const auto* floats = value.getIf<std::vector<float>>()) return Json(*floats);
  return nullptr;
}

std::string DynamicsConfigReads::loggedAnswer(const std::string& key,
                                              const channels::EncodableValue& answer) {
  // Null holds no secret and is shown as it is, so the log still tells a missing answer from one
  // of the wrong type. The keys are matched exactly; a new key with credentials needs a branch of
  // its own here.
  if (key == "live_lss_api_auth_code/sk") return answer.isNull() ? "null" : kMasked;
  if (key == "voip_ai_minutes_settings") {
    if (answer.isNull()) return "null";
    const std::string* text = answer.getIf<std::string>();
    return text ? maskAppKeySecret(*text) : kMasked;
  }
  return hostValueText(answer);
}

QCoro::Task<std::optional<Json>> DynamicsConfigReads::getJsonConfig(std::string key) {
  auto& cache = dynamics_manager::cache();
  if (auto it = cache.find(key); it != cache.end()) {
    // The cache keeps the JSON text, not the decoded value, so each hit is parsed again. A cached
    // value that is no text falls through, and getQecoreDynaConfig then returns that same entry.
    if (const std::string* text = it->second.getIf<std::string>()) co_return decode(key, *text);
  }
  const channels::EncodableValue answer =
      co_await dynamics_manager::getQecoreDynaConfig(key, "configJson");
  const std::string* text = answer.getIf<std::string>();
  // Empty text is a normal "no value" and is not logged, unlike "n/a" or an answer that is no
  // text.
  if (text && text->empty()) co_return std::nullopt;
  if (!text || *text == "n/a") {
    logTypeError(key, answer);
    co_return std::nullopt;
  }
  // Decoding comes before the store: malformed text throws here and never reaches the cache, so
  // the next call asks the host again.
  Json value = decode(key, *text);
  dynamics_manager::cache()[key] = answer;
  co_return value;
}

QCoro::Task<Json> DynamicsConfigReads::getMapConfig(std::string key) {
  auto& cache = dynamics_manager::cache();
  if (auto it = cache.find(key); it != cache.end() && it->second.is<channels::EncodableMap>())
    co_return encodableToJson(it->second);
  const channels::EncodableValue answer =
      co_await dynamics_manager::getQecoreDynaConfig(key, "configMap");
  const auto* map = answer.getIf<channels::EncodableMap>();
  // An empty map counts as unusable: it is logged, not cached, and answered with a new empty
  // object.
  if (map && !map->empty()) {
    dynamics_manager::cache()[key] = answer;
    co_return encodableToJson(answer);
  }
  logTypeError(key, answer);
  co_return Json::object();
}

QCoro::Task<std::string> DynamicsConfigReads::getStringConfig(std::string key,
                                                              std::string defalutValue) {
  auto& cache = dynamics_manager::cache();
  if (auto it = cache.find(key); it != cache.end()) {
    if (const std::string* text = it->second.getIf<std::string>()) co_return *text;
  }
  const channels::EncodableValue answer =
      co_await dynamics_manager::getQecoreDynaConfig(key, "configString");
  const std::string* text = answer.getIf<std::string>();
  if (text && !text->empty() && *text != "n/a") {
    dynamics_manager::cache()[key] = answer;
    co_return *text;
  }
  logTypeError(key, answer);
  // The default is not cached, so a value the host supplies later is still picked up.
  co_return defalutValue;
}

QCoro::Task<std::optional<Json>> DynamicsConfigReads::getABTestContentForKey(std::string key) {
  const channels::EncodableValue answer = co_await askAbTest(key);
  const std::string* text = answer.getIf<std::string>();
  if (!text || text->empty()) co_return std::nullopt;
  // The text "null" decodes to a JSON null inside a filled optional, which differs from the empty
  // optional for a missing answer.
  Json value = decode(key, *text);
  LogUtil::waring("dynamics_manager", "_ABTest " + key + " : " + toJsonText(value));
  co_return value;
}

QCoro::Task<std::optional<std::string>> DynamicsConfigReads::getABTestContentStrForKey(
    std::string key) {
  const channels::EncodableValue answer = co_await askAbTest(key);
  const std::string* text = answer.getIf<std::string>();
  if (!text || text->empty()) co_return std::nullopt;
  co_return *text;
}
