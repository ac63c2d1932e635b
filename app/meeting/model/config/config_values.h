#pragma once
// How the server-driven settings read their values: number texts, text
// flags and nested objects, with a type or format error that names the key.
#include <cstdint>
#include <string>

#include "app/meeting/model/data/model_json.h"

namespace config_values {

// A decimal integer carried as text; absent or not text is a type error,
// other text a format error.
int64_t numberText(const Json& object, const std::string& key);
// A decimal (real) number carried as text.
double decimalText(const Json& object, const std::string& key);
// True exactly for the text "1".
bool textFlag(const Json& object, const std::string& key);
bool isTextFlag(const Json& value);
// The nested object; missing or another kind is a type error.
const Json& objectAt(const Json& object, const std::string& key);
// A decoded answer that must be an object to be read.
const Json& asObject(const Json& value, const std::string& what);
// A decimal integer text, as a format error otherwise.
int64_t parseNumberText(const std::string& text, const std::string& what);

}  // namespace config_values
