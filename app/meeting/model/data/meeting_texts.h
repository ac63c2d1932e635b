#pragma once
// User-visible texts of the meeting records, by catalogue key. The engine's
// localisation accessor answers once it is wired; until then, and for a key
// it does not know, the English default comes back.
#include <functional>
#include <string>

struct MeetingTexts {
  using Lookup = std::function<std::string(const std::string& key, const std::string& english)>;
  static std::string text(const std::string& key, const std::string& english);
  static void setLookup(Lookup lookup);
};
