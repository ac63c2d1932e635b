#include "app/im/cards/interact_field.h"

#include <nlohmann/json.hpp>

#include "platform/bounded_json/bounded_json.h"

std::string InteractField::toJSONString() const {
  // Written member by member in the form the service reads: "key": "value",
  // separated by ", ". Each text goes through the JSON encoder, so quotes,
  // backslashes and control characters are escaped, and invalid UTF-8 from
  // an input is replaced rather than failing the submit.
  std::string out = "{";
  auto member = [&out](const char* key, const std::string& value) {
    if (out.size() > 1) out += ", ";
    out += bounded_json::dump(nlohmann::ordered_json(key)) + ": " +
           bounded_json::dump(nlohmann::ordered_json(value));
  };
  member("name", name);
  member("value", value);
  if (convertFunc && !convertFunc->empty()) member("convertFunc", *convertFunc);
  if (placeholder && !placeholder->empty()) member("placeholder", *placeholder);
  if (index >= 0) member("index", std::to_string(index));
  return out + "}";
}

std::string InteractField::toString() const {
  return "InteractField{_name: " + name + ", _value: " + value +
         ", _convertFunc: " + convertFunc.value_or("null") + "}";
}

std::optional<std::string> InteractField::escape(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string out;
  for (char c : *text) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out;
}
