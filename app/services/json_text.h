#pragma once
// JSON text of the parameters sent to the host. Invalid UTF-8 in a value is
// replaced rather than failing the whole message.
#include <nlohmann/json.hpp>
#include <string>

inline std::string toJsonText(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
