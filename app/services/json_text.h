#pragma once
// JSON text of the parameters sent to the host. Invalid UTF-8 in a value is
// replaced rather than failing the whole message.
#include <string>

#include <nlohmann/json.hpp>

inline std::string toJsonText(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
