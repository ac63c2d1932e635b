// A locale as the UI runtime hands it to the localisation delegates.
#pragma once

#include <optional>
#include <string>

struct Locale {
  std::string languageCode;
  std::optional<std::string> scriptCode;
  std::optional<std::string> countryCode;

  // Language, script and country joined by "_", leaving out what is absent ("zh_Hans_CN").
  std::string toString() const;
  bool operator==(const Locale&) const = default;
};
