#pragma once
// Scenario fixtures are written as JSON; the windows get them as the
// standard codec's values.
#include <nlohmann/json.hpp>

#include "platform/channels/encodable_value.h"

namespace devhost {

// Objects as maps in their order, integers as int64, other numbers as doubles.
channels::EncodableValue encodableOf(const nlohmann::ordered_json& value);
// What a window answers, as JSON: maps with their keys as texts (a key of
// another kind as its JSON text), byte and number lists as arrays.
nlohmann::ordered_json jsonOf(const channels::EncodableValue& value);

}  // namespace devhost
