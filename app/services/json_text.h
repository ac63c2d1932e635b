#pragma once
// JSON text of the parameters sent to the host. Invalid UTF-8 in a value is
// replaced rather than failing the whole message.
#include <nlohmann/json.hpp>
#include <string>

#include "platform/bounded_json/bounded_json.h"

inline std::string toJsonText(const nlohmann::ordered_json& value) { return bounded_json::dump(value); }
