/*
 * Strict readers for settings whose values arrive as JSON. The number readers check presence and
 * kind before parsing, so a missing key and a malformed text raise different errors, both naming
 * the key. The flag readers do not throw for a missing or odd value but answer false.
 */
#include "app/meeting/model/config/config_values.h"

#include "app/meeting/model/data/model_text.h"
#include "app/services/convert_utils.h"

namespace config_values {

int64_t parseNumberText(const std::string& text, const std::string& what) {
  // A sign and decimal digits only: the runtime's own integer reading would
  // also take blanks and hexadecimal.
  if (auto value = model_text::parseDecimal(text)) return *value;
  throw MeetingFormatError(what + ": '" + text + "' is not a decimal integer");
}

int64_t numberText(const Json& object, const std::string& key) {
  auto it = object.find(key);
  // A JSON number 5 is refused; only the text "5" is accepted.
  if (it == object.end() || !it->is_string())
    throw MeetingTypeError(key + ": a number text was expected");
  return parseNumberText(it->get<std::string>(), key);
}

double decimalText(const Json& object, const std::string& key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string())
    throw MeetingTypeError(key + ": a decimal text was expected");
  try {
    // The parser's own error is translated so that the message names the key.
    return parseDouble(it->get<std::string>());
  } catch (const FormatError&) {
    throw MeetingFormatError(key + ": '" + it->get<std::string>() + "' is not a number");
  }
}

// The number 1, true and "true" all count as off.
bool isTextFlag(const Json& value) { return value.is_string() && value.get<std::string>() == "1"; }

bool textFlag(const Json& object, const std::string& key) {
  auto it = object.find(key);
  return it != object.end() && isTextFlag(*it);
}

const Json& objectAt(const Json& object, const std::string& key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_object())
    throw MeetingTypeError(key + ": an object was expected");
  // The reference points into the caller's JSON, which must outlive it.
  return *it;
}

const Json& asObject(const Json& value, const std::string& what) {
  if (!value.is_object()) throw MeetingTypeError(what + ": an object was expected");
  return value;
}

}  // namespace config_values
