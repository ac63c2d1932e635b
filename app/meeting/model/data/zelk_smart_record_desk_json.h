#pragma once
// A caption line in the JSON form it travels in between window engines (the
// main meeting engine and the subtitle window).
#include <optional>

#include "app/meeting/model/data/model_json.h"
#include "app/meeting/model/data/zelk_smart_record_message.h"

namespace smart_record_desk_json {

// Null for no message; an absent field is written as null. Mark members go
// as {"uid", "timestamp"} in decimal text.
Json toDeskJson(const ZelkSmartRecordMessage* message);
// Null for a null map; an absent or null key leaves its field absent.
// Raises MeetingTypeError (model_errors.h) for a value of the wrong kind or a
// map that is no object, and MeetingFormatError for a mark member's uid or
// timestamp text that is no decimal number.
SmartRecordMessagePtr fromDeskJson(const Json& map);

}  // namespace smart_record_desk_json
