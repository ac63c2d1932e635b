#pragma once
// Server-side configuration values that the host keeps, read on request and
// cached per engine in memory until the host says they changed.
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/channels/encodable_value.h"

class dynamics_manager {
 public:
  // The host's answer for the key (cached answers first), or null when the
  // request failed.
  static QCoro::Task<channels::EncodableValue> getQecoreDynaConfig(std::string key,
                                                                   std::string type);
  // 0 when the host has no integer for the key.
  static QCoro::Task<int64_t> getIntConfig(std::string key);
  // `defalutValue` for an empty text, "n/a" or another type.
  static QCoro::Task<std::string> getStringConfig(std::string key, std::string defalutValue = "");
  // The host's JSON text parsed; null for an empty text (silently) and for
  // anything that is not a JSON text.
  static QCoro::Task<std::optional<nlohmann::ordered_json>> getJsonConfig(std::string key);
  // Empty (and not cached) unless the host gives a non-empty map with text
  // keys.
  static QCoro::Task<nlohmann::ordered_json> getMapConfig(std::string key);
  // A/B features, never cached: the content text, null when none.
  static QCoro::Task<std::optional<std::string>> getABTestContentStrForKey(std::string key);
  // The content decoded, JSON null when none; a FormatError for a text that
  // is not JSON.
  static QCoro::Task<nlohmann::ordered_json> getABTestContentForKey(std::string key);
  static void cleanCache();

  // The host's answer as it goes into a log line; the answers of keys that
  // carry credentials come back with the secret masked.
  static std::string loggedAnswer(const std::string& key, const channels::EncodableValue& answer);

  static std::map<std::string, channels::EncodableValue>& cache();
};
