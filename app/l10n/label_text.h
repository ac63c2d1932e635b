// Texts that follow each other on one line: a label and its value, a sentence and the next.
#pragma once

#include <string>

namespace label_text {

// The blank a text needs before the next one on its line: English ends a
// label or a sentence in ASCII punctuation ("Location:", "…as agreement.",
// "If the rooms are wrong?"), which takes one; Chinese full-width punctuation
// ("地点：", "同意。") holds its own, as does a text that ends in a blank.
inline const char* gapAfter(const std::string& text) {
  if (text.empty()) return "";
  const char last = text.back();
  return last == ':' || last == '.' || last == '?' || last == '!' || last == ',' || last == ';'
             ? " "
             : "";
}

inline std::string followedBy(const std::string& text, const std::string& next) {
  return text + gapAfter(text) + next;
}

inline std::string labelled(const std::string& label, const std::string& value) {
  return followedBy(label, value);
}

}  // namespace label_text
