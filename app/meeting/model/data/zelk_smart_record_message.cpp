/*
 * Builds a mark's author record out of a JSON map, starting from zeros and overwriting a field
 * when its key is found.
 */
#include "app/meeting/model/data/zelk_smart_record_message.h"

#include "app/meeting/model/data/model_text.h"

using namespace model_json;

ZelkTagMemberInfo ZelkTagMemberInfo::fromMap(const Json& map) {
  ZelkTagMemberInfo info;
  if (const Json* uid = setValue(map, "uid"))
    info.uid = model_text::parseDecimalOrThrow(asString(*uid, "uid"));
  if (const Json* timestamp = setValue(map, "timestamp")) {
    // A timestamp of another JSON type, such as a real, is skipped and leaves 0.
    if (timestamp->is_number_integer())
      info.timestamp = asInt(*timestamp, "timestamp");
    else if (timestamp->is_string())
      info.timestamp = model_text::parseDecimalOrThrow(timestamp->get_ref<const std::string&>());
  }
  return info;
}
