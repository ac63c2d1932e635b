#pragma once
// One field of a card's user input, as an interaction submits it.
#include <cstdint>
#include <optional>
#include <string>

struct InteractField {
  std::string name;
  std::string value;
  std::optional<std::string> convertFunc;
  std::optional<std::string> placeholder;
  int64_t index = -1;  // row inside a list view; -1 outside lists

  // {"name": …, "value": …, then "convertFunc" and "placeholder" when
  // non-empty and "index" (as a decimal text) when 0 or more}, members as
  // "key": "value" separated by ", ", each text escaped as JSON requires.
  std::string toJSONString() const;
  std::string toString() const;
  // The text with every double quote preceded by a backslash.
  static std::optional<std::string> escape(const std::optional<std::string>& text);
};
