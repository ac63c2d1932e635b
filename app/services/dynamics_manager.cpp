/*
 * Fetches dynamic configuration from the host, checks it by type and caches it for the whole
 * process. Each typed getter first looks in the cache, then awaits getQecoreDynaConfig, and stores
 * the answer itself once it proves usable. Failed requests arrive at the getters as null values,
 * which they log and replace with a default or none. A cached entry of another type is instead
 * thrown as HostAnswerTypeError, so a key should be read as one type until cleanCache is called.
 * A/B test reads share the host but not the cache.
 */
#include "app/services/dynamics_manager.h"

#include <exception>
#include <nlohmann/json.hpp>

#include "app/services/api2_host.h"
#include "app/services/convert_utils.h"
#include "app/services/json_params.h"
#include "app/services/json_text.h"
#include "app/services/log_util.h"
#include "app/shell/app_runtime.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/uncaught_errors.h"

namespace {

using Json = nlohmann::ordered_json;
constexpr char kMasked[] = "<redacted>";

void logTypeError(const std::string& key, const channels::EncodableValue& answer) {
  LogUtil::error("dynamics_manager", "qecore 动态配置 " + key + " 返回类型错误 ret:" +
                                         dynamics_manager::loggedAnswer(key, answer) +
                                         " runtimeType:" + hostValueTypeName(answer));
}

// The AI-minutes settings carry the secret half of a key pair at appkey.sk.
std::string maskAppKeySecret(const std::string& text) {
  Json json = bounded_json::parse<Json>(text);
  // Text that cannot be parsed might hold the secret anywhere, so all of it is masked.
  if (json.is_discarded()) return kMasked;
  if (json.is_object()) {
    auto appkey = json.find("appkey");
    if (appkey != json.end() && appkey->is_object() && appkey->contains("sk"))
      (*appkey)["sk"] = kMasked;
  }
  return toJsonText(json);
}

// Does not return, so the getters can treat the value as the wanted type right after their check.
// The message names the type found, not the value.
void cachedTypeError(const std::string& key, const channels::EncodableValue& cached,
                     const char* wanted) {
  throw HostAnswerTypeError("cached configuration " + key + " is a " + hostValueTypeName(cached) +
                            ", not a " + wanted);
}

// The pointer refers into the cache and dies with its entry, for example on cleanCache. The
// getters use it before their first co_await and do not keep it across the wait.
const channels::EncodableValue* cached(const std::string& key) {
  auto& cache = dynamics_manager::cache();
  auto it = cache.find(key);
  return it == cache.end() ? nullptr : &it->second;
}

// Both "" and "n/a" count as no value, so neither is cached.
bool usableText(const channels::EncodableValue& value) {
  const auto* text = value.getIf<std::string>();
  return text && !text->empty() && *text != "n/a";
}

QCoro::Task<channels::EncodableValue> abTest(std::string key) {
  const nlohmann::ordered_json params = {{"featureKey", key}};
  Front2NAMessage ask{"front_msg_type_normal", "front_call_native_ABTest", toJsonText(params)};
  co_return co_await AppRuntime::instance().api2Host.toHostMessage(std::move(ask));
}

}  // namespace

std::string dynamics_manager::loggedAnswer(const std::string& key,
                                           const channels::EncodableValue& answer) {
  if (key == "live_lss_api_auth_code/sk") return answer.isNull() ? "null" : kMasked;
  if (key == "voip_ai_minutes_settings") {
    if (answer.isNull()) return "null";
    const std::string* text = answer.getIf<std::string>();
    return text ? maskAppKeySecret(*text) : kMasked;
  }
  return hostValueText(answer);
}

// Handed out by reference, so other code can read and change the entries directly. Getters call it
// again after a wait instead of keeping an iterator, because the map may have been cleared
// meanwhile.
std::map<std::string, channels::EncodableValue>& dynamics_manager::cache() {
  static std::map<std::string, channels::EncodableValue> values;
  return values;
}

// Requests already under way are unaffected: a getter still waiting stores its answer after the
// clearing.
void dynamics_manager::cleanCache() { cache().clear(); }

QCoro::Task<channels::EncodableValue> dynamics_manager::getQecoreDynaConfig(std::string key,
                                                                            std::string type) {
  // A hit is returned whatever type was asked for; `type` only shapes the request to the host.
  // This function never writes the cache, since only the typed getters know whether an answer is
  // usable.
  if (auto it = cache().find(key); it != cache().end()) co_return it->second;
  // The await must stay inside the try: a failure of the host call is rethrown at the co_await and
  // would otherwise reach every getter's caller.
  try {
    const nlohmann::ordered_json params = {{"qecoreKey", key}, {"type", type}};
    Front2NAMessage ask{"front_msg_type_normal", "front_call_native_qecore_dynaConfig",
                        toJsonText(params)};
    channels::EncodableValue answer =
        co_await AppRuntime::instance().api2Host.toHostMessage(std::move(ask));
    LogUtil::waring("dynamics_manager", "getQecoreDynaConfig " + type + " key:" + key);
    co_return answer;
  } catch (...) {
    LogUtil::error("dynamics_manager",
                   "getQecoreDynaConfig error: " + engine::describeError(std::current_exception()));
  }
  // Reached only after an exception. The null value passes no getter's type check, so it leads to
  // their fallback.
  co_return channels::EncodableValue();
}

QCoro::Task<int64_t> dynamics_manager::getIntConfig(std::string key) {
  if (auto it = cache().find(key); it != cache().end()) {
    if (!it->second.is<int32_t>() && !it->second.is<int64_t>()) {
      throw HostAnswerTypeError("cached configuration " + key + " is a " +
                                hostValueTypeName(it->second) + ", not an int");
    }
    co_return it->second.longValue();
  }
  const channels::EncodableValue answer = co_await getQecoreDynaConfig(key, "configInt64");
  // Either integer width is accepted and widened to 64 bits. A real number or a numeric text such
  // as "5" is not converted: it is logged and gives 0.
  if (answer.is<int32_t>() || answer.is<int64_t>()) {
    cache()[key] = answer;
    co_return answer.longValue();
  }
  logTypeError(key, answer);
  // The fallback 0 looks the same as a configured 0, but only the configured one is cached.
  co_return 0;
}

QCoro::Task<std::string> dynamics_manager::getStringConfig(std::string key,
                                                           std::string defalutValue) {
  // A cached text is returned without another usableText test, as this getter stores only text
  // that passed it.
  if (const auto* value = cached(key)) {
    if (!value->is<std::string>()) cachedTypeError(key, *value, "String");
    co_return value->as<std::string>();
  }
  const channels::EncodableValue answer = co_await getQecoreDynaConfig(key, "configString");
  if (usableText(answer)) {
    cache()[key] = answer;
    co_return answer.as<std::string>();
  }
  logTypeError(key, answer);
  co_return defalutValue;
}

QCoro::Task<std::optional<nlohmann::ordered_json>> dynamics_manager::getJsonConfig(
    std::string key) {
  if (const auto* value = cached(key)) {
    if (!value->is<channels::EncodableMap>()) cachedTypeError(key, *value, "Map");
    // The cache holds the decoded map rather than the JSON text, so a hit needs no parsing, only
    // conversion back to JSON.
    co_return fromEncodable(*value);
  }
  const channels::EncodableValue answer = co_await getQecoreDynaConfig(key, "configJson");
  // Empty text is the host's quiet "no value": it gives none without the error line that "n/a" or
  // another type causes.
  if (const auto* text = answer.getIf<std::string>(); text && text->empty()) co_return std::nullopt;
  if (usableText(answer)) {
    auto parsed = bounded_json::parse<nlohmann::ordered_json>(answer.as<std::string>());
    if (!parsed.is_discarded()) {
      // Whatever JSON it holds is kept; only a map is this getter's answer, so
      // other JSON is a type error for the caller, now and from the cache.
      channels::EncodableValue value = toEncodable(parsed);
      // Stored before the object check on purpose of the rule above: "[1]" is cached as a list and
      // throws now, and the next call throws at the cache lookup without asking the host.
      cache()[key] = value;
      if (!parsed.is_object()) cachedTypeError(key, value, "Map");
      co_return parsed;
    }
  }
  logTypeError(key, answer);
  co_return std::nullopt;
}

QCoro::Task<nlohmann::ordered_json> dynamics_manager::getMapConfig(std::string key) {
  if (const auto* value = cached(key)) {
    if (!value->is<channels::EncodableMap>()) cachedTypeError(key, *value, "Map");
    co_return fromEncodable(*value);
  }
  const channels::EncodableValue answer = co_await getQecoreDynaConfig(key, "configMap");
  if (const auto* map = answer.getIf<channels::EncodableMap>(); map && !map->empty()) {
    std::optional<Json> value;
    try {
      // Converted before it is cached, because the cache branch above converts without a catch: a
      // map that fails here would otherwise throw on every later read.
      value = fromEncodable(answer);
    } catch (const HostMessageFormatError&) {
      // Keys that are not texts: not a usable map.
    }
    if (value) {
      cache()[key] = answer;
      co_return *value;
    }
  }
  logTypeError(key, answer);
  co_return nlohmann::ordered_json::object();
}

QCoro::Task<std::optional<std::string>> dynamics_manager::getABTestContentStrForKey(
    std::string key) {
  const channels::EncodableValue answer = co_await abTest(key);
  if (const auto* text = answer.getIf<std::string>(); text && !text->empty()) co_return *text;
  co_return std::nullopt;
}

QCoro::Task<nlohmann::ordered_json> dynamics_manager::getABTestContentForKey(std::string key) {
  // No text gives a JSON null, and so does the text "null"; callers cannot tell the two apart.
  // Malformed text throws FormatError instead.
  const auto text = co_await getABTestContentStrForKey(key);
  if (!text) co_return nlohmann::ordered_json();
  auto parsed = bounded_json::parse<nlohmann::ordered_json>(*text);
  if (parsed.is_discarded()) throw FormatError("A/B test " + key + " is not JSON");
  LogUtil::waring("dynamics_manager", "_ABTest " + key + " : " + toJsonText(parsed));
  co_return parsed;
}
