/*
 * Fetches the tip rules key by key, parses them into _originMap, then compares each with its JSON
 * copy in the preference store and evaluates that copy. updateConfig runs these as two passes in
 * this order, because the second reads what the first put into _originMap. A stored copy is
 * rewritten when it is missing or when its "revoke" number does not match the fetched one. Both
 * maps are function-local statics, so all callers share them.
 */
#include "app/meeting/model/config/voip_tip_rules_config.h"

#include <limits>

#include "app/meeting/model/config/config_values.h"
#include "app/meeting/model/config/zelk_app_config_storage.h"
#include "app/services/dynamics_manager.h"
#include "app/services/json_text.h"
#include "platform/bounded_json/bounded_json.h"
#include "platform/engine/future.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/uncaught_errors.h"

namespace {

int64_t decimalValue(const Json& map, const char* key) {
  return config_values::numberText(map, key);
}

// The result refers into `map` and must not outlive it. A missing key makes `at` throw, so callers
// test with contains first.
const std::string& textValue(const Json& map, const char* key) {
  const Json& v = map.at(key);
  if (!v.is_string()) throw MeetingTypeError(std::string(key) + ": a text was expected");
  return v.get_ref<const std::string&>();
}

// A parse error is rethrown as a format error that names the rule key. Text that parses but is not
// an object, such as [], gives a type error instead.
Json decodeLocalCopy(const std::string& key, const std::string& text) {
  Json copy;
  try {
    copy = bounded_json::parseOrThrow<Json>(text);
  } catch (const nlohmann::json::exception& e) {
    throw MeetingFormatError("local tip rule " + key + " is not JSON: " + e.what());
  }
  if (!copy.is_object()) throw MeetingTypeError("local tip rule " + key + " is not an object");
  return copy;
}

// The end of a period of `days` after `effectDate`; a period too long to
// count in seconds reaches the end of time (or its start, when negative).
int64_t periodEnd(int64_t effectDate, int64_t days) {
  int64_t end = 0;
  // The builtins report overflow instead of running into undefined signed arithmetic, and the sum
  // is tried only if the product fitted. Example: effectDate 1672531200 and 7 days give 604800
  // seconds, hence 1673136000.
  if (__builtin_mul_overflow(days, int64_t{86400}, &end) ||
      __builtin_add_overflow(effectDate, end, &end))
    return days > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
  return end;
}

// Only absence is an error here: a member that is present but null is returned, and the caller's
// conversion decides about it. The reference belongs to `copy`.
const Json& memberOf(const Json& copy, const char* key) {
  auto it = copy.find(key);
  if (it == copy.end()) throw MeetingTypeError(std::string("local tip rule lacks ") + key);
  return *it;
}

}  // namespace

// An unset expireDate is written as null, not left out, because isDue insists on finding the key.
// closeMode is stored as its position, so reordering ETipCloseMode would change the meaning of
// copies already stored.
Json VoipTipRules::toLocalJson() const {
  return Json{{"enable", enable},
              {"effectDate", effectDate},
              {"expireDate", model_json::intOrNull(expireDate)},
              {"expirePeriod", expirePeriod},
              {"revoke", revoke},
              {"frequency", frequency},
              {"closeMode", enumPosition(closeMode)},
              {"holdTime", holdTime}};
}

template <class T>
TipRuleMap<T>::TipRuleMap() {
  // All keys are present from the start with an empty value, so entries() gives updateConfig the
  // full list before anything was fetched.
  for (const auto& key : VoipTipRulesConfig::ruleKeys()) entries_.emplace_back(key, std::nullopt);
}

// An unknown key is appended, which may move the vector's storage and invalidate references and
// pointers obtained earlier. Lookups that must not insert use find.
template <class T>
std::optional<T>& TipRuleMap<T>::operator[](const std::string& key) {
  for (auto& [k, v] : entries_)
    if (k == key) return v;
  entries_.emplace_back(key, std::nullopt);
  return entries_.back().second;
}

// Null means the key is unknown; a pointer to an empty optional means it is known but has no value
// yet. Callers have to test both.
template <class T>
const std::optional<T>* TipRuleMap<T>::find(const std::string& key) const {
  for (const auto& [k, v] : entries_)
    if (k == key) return &v;
  return nullptr;
}

// The member templates are defined in this .cpp, so each value type used elsewhere needs its
// explicit instantiation here, or linking fails.
template class TipRuleMap<TipShowRules>;
template class TipRuleMap<VoipTipRules>;

const std::array<std::string, 7>& VoipTipRulesConfig::ruleKeys() {
  static const std::array<std::string, 7> keys = {
      "B0EF6A4C-8654-4051-90D1-B0A21F0BBE4C", "9DFA5EFF-E2D7-451E-BD36-2337DE70767C",
      "7FA420AE-1549-42A6-A176-16BBCD133EC0", "9ED12277-0D10-4C9C-9D60-6015B3B7253C",
      "D829FD19-FAC9-4129-95F5-AC00482111BC", "3AD63341-F03D-4926-9057-D572FFC9B950",
      "A7EAC956-FF9C-4D30-B9FC-F00B9533539C"};
  return keys;
}

TipRuleMap<TipShowRules>& VoipTipRulesConfig::ruleMap() {
  static TipRuleMap<TipShowRules> map;
  return map;
}

TipRuleMap<VoipTipRules>& VoipTipRulesConfig::_originMap() {
  static TipRuleMap<VoipTipRules> map;
  return map;
}

QCoro::Task<void> VoipTipRulesConfig::updateConfig() {
  // The loops walk a copy of the entries, since other code can run and alter the shared map while
  // a co_await is suspended.
  const auto origin = _originMap().entries();
  for (const auto& [key, rule] : origin) {
    const Json map = co_await dynamics_manager::getMapConfig("voip_tip_rules/" + key);
    // The right side of an assignment is evaluated first, so a rule that fails to parse leaves its
    // earlier entry in place. The exception ends the pass, with the rules before it already
    // stored.
    _originMap()[key] = _parseAttributes(map, key);
  }
  const auto rules = ruleMap().entries();
  for (const auto& [key, result] : rules) ruleMap()[key] = co_await _showTipRulesByKey(key);
}

// Keys missing from the map keep the defaults of VoipTipRules: an empty object gives an enabled
// rule with frequency "once" and revoke 1. A present key of the wrong kind throws.
VoipTipRules VoipTipRulesConfig::_parseAttributes(const Json& map, const std::string& key) {
  VoipTipRules rule;
  if (!map.is_object()) throw MeetingTypeError("tip rule " + key + " is not a map");
  if (map.contains("enable")) rule.enable = config_values::isTextFlag(map.at("enable"));
  if (map.contains("effect_date")) rule.effectDate = decimalValue(map, "effect_date");
  if (map.contains("expire_period")) rule.expirePeriod = decimalValue(map, "expire_period");
  if (map.contains("expire_date")) rule.expireDate = decimalValue(map, "expire_date");
  if (map.contains("frequency")) rule.frequency = textValue(map, "frequency");
  if (map.contains("hold_time")) rule.holdTime = decimalValue(map, "hold_time");
  // "plat" is only checked to be text; its value is not kept in the rule.
  if (map.contains("plat")) textValue(map, "plat");
  if (map.contains("revoke")) rule.revoke = decimalValue(map, "revoke");
  if (map.contains("close_mode"))
    rule.closeMode = enumFromPosition<ETipCloseMode>(decimalValue(map, "close_mode"));
  return rule;
}

// The key is taken by value because this coroutine is started detached and may still run after its
// caller's frame is gone.
QCoro::Task<void> VoipTipRulesConfig::_updateLocalRule(std::string key) {
  KeyValuePreferences* store = co_await ZelkAppConfigStorage::getInstanceOnPlatform();
  const std::optional<VoipTipRules>* rule = _originMap().find(key);
  Json copy = rule && *rule ? (*rule)->toLocalJson()
                            : Json{{"enable", nullptr},     {"effectDate", nullptr},
                                   {"expireDate", nullptr}, {"expirePeriod", nullptr},
                                   {"revoke", nullptr},     {"frequency", nullptr},
                                   {"closeMode", nullptr},  {"holdTime", nullptr}};
  co_await store->set(key, channels::EncodableValue(toJsonText(copy)));
}

QCoro::Task<TipShowRules> VoipTipRulesConfig::_showTipRulesByKey(std::string key) {
  const std::optional<VoipTipRules>* origin = _originMap().find(key);
  // Without a parsed rule there is nothing to compare with, so the store is not read at all.
  if (!origin || !*origin) co_return TipShowRules{};
  KeyValuePreferences* store = co_await ZelkAppConfigStorage::getInstanceOnPlatform();
  const std::optional<std::string> stored = co_await store->getString(key);
  bool rewrite = !stored;
  if (stored) {
    const Json copy = decodeLocalCopy(key, *stored);
    // "revoke" works as the version of a rule. With a stored 1 and a fetched 2 the copy is
    // replaced; with 1 on both sides it stays, even if other members differ. A missing or
    // non-integer number also forces the rewrite.
    auto revoke = copy.find("revoke");
    rewrite = revoke == copy.end() || !revoke->is_number_integer() ||
              revoke->get<int64_t>() != (*origin)->revoke;
  }
  // The second read goes out before the rewrite, so it sees the copy as it
  // was: a rewritten rule takes effect from the next pass.
  auto again = engine::toFuture(store->getString(key));
  if (rewrite) engine::detach(_updateLocalRule(key));
  const std::optional<std::string> current = co_await again;
  if (!current) co_return TipShowRules{};
  // The division brings the clock to seconds, the unit in which periodEnd counts from effectDate.
  isDue(decodeLocalCopy(key, *current), engine::now() / 1000);
  co_return TipShowRules{};
}

// The members are converted before the frequency is looked at, so a malformed copy throws even
// when the answer would be false for "none".
bool VoipTipRulesConfig::isDue(const Json& copy, int64_t nowSeconds) {
  model_json::asBool(memberOf(copy, "enable"), "enable");
  const int64_t effectDate = model_json::asInt(memberOf(copy, "effectDate"), "effectDate");
  const std::optional<int64_t> expireDate =
      model_json::asIntOrNull(memberOf(copy, "expireDate"), "expireDate");
  const int64_t expirePeriod = model_json::asInt(memberOf(copy, "expirePeriod"), "expirePeriod");
  const std::string frequency = model_json::asString(memberOf(copy, "frequency"), "frequency");
  enumFromPosition<ETipCloseMode>(model_json::asInt(memberOf(copy, "closeMode"), "closeMode"));
  model_json::asInt(memberOf(copy, "holdTime"), "holdTime");
  if (frequency == "none") return false;
  // A period of 0 means no end, even if an expireDate is present.
  if (expirePeriod == 0) return nowSeconds > effectDate;
  // Both bounds are exclusive, and an explicit expireDate takes precedence over the period.
  // Example: effectDate 1000 with a period of 1 day is due from 1001 to 87399, and no longer at
  // 87400.
  return nowSeconds > effectDate &&
         nowSeconds < (expireDate ? *expireDate : periodEnd(effectDate, expirePeriod));
}
