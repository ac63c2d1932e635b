#pragma once
// User-visible texts of the meeting records, by catalogue key, in the engine's
// current language; the English default where no catalogue answers for the key.
#include <string>

struct MeetingTexts {
  static std::string text(const std::string& key, const std::string& english);
};
