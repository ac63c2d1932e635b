#pragma once
// Reading the parameter map of a command another engine relayed.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace conf_engine {

// The value under `key`; none when the map lacks it or holds null. A value
// of another kind is the sender's error and throws nlohmann's type_error.
template <typename T>
std::optional<T> valueAt(const nlohmann::ordered_json& map, const char* key) {
  if (!map.is_object()) return std::nullopt;
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return std::nullopt;
  return it->get<T>();
}

// Sends a message to the host without waiting for its answer; a failure
// reaches the engine's uncaught-error report.
void sendHostMessage(std::string event, std::optional<std::string> params = std::nullopt);

}  // namespace conf_engine
