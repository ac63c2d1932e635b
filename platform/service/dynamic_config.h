#pragma once
// The service's dynamic configuration and A/B tests as the embedded backend
// serves them: the client's built-in values, so that a client on the dev
// host runs with what it would use before any server setting arrived.
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace service {

class DynamicConfig {
 public:
  DynamicConfig();

  // The value of a key path, none for a key the service does not set.
  std::optional<nlohmann::ordered_json> value(const std::string& key) const;
  // The A/B-test content of a feature as JSON text, none when not set.
  std::optional<std::string> abTest(const std::string& feature) const;

  void setValue(const std::string& key, nlohmann::ordered_json value);
  void setAbTest(const std::string& feature, std::string content);

 private:
  std::map<std::string, nlohmann::ordered_json> values_;
  std::map<std::string, std::string> abTests_;
};

}  // namespace service
