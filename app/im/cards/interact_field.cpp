#include "app/im/cards/interact_field.h"

#include <nlohmann/json.hpp>

#include "platform/bounded_json/bounded_json.h"

std::string InteractField::toJSONString() const {
  nlohmann::ordered_json out;
  out["name"] = name;
  out["value"] = value;
  if (convertFunc && !convertFunc->empty()) out["convertFunc"] = *convertFunc;
  if (placeholder && !placeholder->empty()) out["placeholder"] = *placeholder;
  if (index >= 0) out["index"] = std::to_string(index);
  // Invalid UTF-8 from an input is replaced rather than failing the submit.
  return bounded_json::dump(out);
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
