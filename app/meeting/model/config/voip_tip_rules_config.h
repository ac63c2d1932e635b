#pragma once
// Server-defined rules of one-off tips: fetched per rule key, mirrored into
// the preference store (under the rule key, for every user of the computer)
// and evaluated from that local copy.
#include <qcoro/qcorotask.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/meeting/model/data/enum_traits.h"
#include "app/meeting/model/data/model_json.h"

MEETING_ENUM(ETipCloseMode, manual, auto_, mix);

struct VoipTipRules {
  bool enable = true;
  int64_t effectDate = 1672531200;
  std::optional<int64_t> expireDate;
  int64_t expirePeriod = 0;
  std::string frequency = "once";
  int64_t holdTime = 0;
  int64_t revoke = 1;
  ETipCloseMode closeMode = ETipCloseMode::manual;

  // The local copy's JSON object, members in their stored order.
  Json toLocalJson() const;
};

// The outcome of evaluating one rule; it carries nothing.
struct TipShowRules {};

// Rule key to value, in the fixed order of the rule keys.
template <class T>
class TipRuleMap {
 public:
  TipRuleMap();
  std::optional<T>& operator[](const std::string& key);
  const std::optional<T>* find(const std::string& key) const;
  const std::vector<std::pair<std::string, std::optional<T>>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::optional<T>>> entries_;
};

struct VoipTipRulesConfig {
  static const std::array<std::string, 7>& ruleKeys();
  static TipRuleMap<TipShowRules>& ruleMap();
  static TipRuleMap<VoipTipRules>& _originMap();

  static QCoro::Task<void> updateConfig();
  // Type, format or range errors for server values it cannot convert.
  static VoipTipRules _parseAttributes(const Json& map, const std::string& key);
  static QCoro::Task<void> _updateLocalRule(std::string key);
  static QCoro::Task<TipShowRules> _showTipRulesByKey(std::string key);
  // Whether the local copy makes the tip due at `nowSeconds`.
  static bool isDue(const Json& localCopy, int64_t nowSeconds);
};
