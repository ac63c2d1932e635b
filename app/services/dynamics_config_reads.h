#pragma once
// The typed reads of the host's dynamic configuration and A/B tests, on top
// of dynamics_manager's request and cache.
#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/channels/encodable_value.h"

class DynamicsConfigReads {
 public:
  // The value decoded from the host's JSON text; none for no value.
  static QCoro::Task<std::optional<nlohmann::ordered_json>> getJsonConfig(std::string key);
  // A non-empty map, else an empty object.
  static QCoro::Task<nlohmann::ordered_json> getMapConfig(std::string key);
  static QCoro::Task<std::string> getStringConfig(std::string key, std::string defalutValue = "");
  // Not cached: every call asks the host.
  static QCoro::Task<std::optional<nlohmann::ordered_json>> getABTestContentForKey(std::string key);
  static QCoro::Task<std::optional<std::string>> getABTestContentStrForKey(std::string key);

  // The host's answer as it goes into a log line; the answers of keys that
  // carry credentials come back with the secret masked.
  static std::string loggedAnswer(const std::string& key, const channels::EncodableValue& answer);
};

// A channel value as JSON (byte and number lists as arrays, extension values
// as null).
nlohmann::ordered_json encodableToJson(const channels::EncodableValue& value);
