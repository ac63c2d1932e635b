#pragma once
// Scenario fixtures are written as JSON; the windows get them as the
// standard codec's values.
#include <nlohmann/json.hpp>

#include "platform/channels/encodable_value.h"

namespace devhost {

// Objects as maps in their order, integers as int64, other numbers as doubles.
channels::EncodableValue encodableOf(const nlohmann::ordered_json& value);

}  // namespace devhost
