#include "vision/str_helper.h"

#include <sstream>

namespace qzface {

int64_t StrHelper::find(int64_t pattern_len, const unsigned char* pattern, int64_t text_len,
                        const unsigned char* text) {
  if (pattern_len <= 0 || pattern == nullptr || text == nullptr || pattern_len > text_len)
    return -1;
  // failure[j]: index of the last byte of the longest proper prefix of
  // pattern[0..j] that is also its suffix, -1 for none.
  std::vector<int64_t> failure(pattern_len);
  failure[0] = -1;
  for (int64_t j = 1; j < pattern_len; ++j) {
    int64_t k = failure[j - 1];
    while (k >= 0 && pattern[k + 1] != pattern[j]) k = failure[k];
    failure[j] = pattern[k + 1] == pattern[j] ? k + 1 : -1;
  }
  int64_t matched = -1;  // index of the last pattern byte matched so far
  for (int64_t i = 0; i < text_len; ++i) {
    while (matched >= 0 && pattern[matched + 1] != text[i]) matched = failure[matched];
    if (pattern[matched + 1] == text[i]) ++matched;
    if (matched == pattern_len - 1) return i - pattern_len + 1;
  }
  return -1;
}

void StrHelper::split(char separator, const std::string& text, bool drop_tail,
                      std::vector<std::string>& pieces) {
  size_t begin = 0;
  for (size_t at = text.find(separator); at != std::string::npos;
       at = text.find(separator, begin)) {
    pieces.push_back(text.substr(begin, at - begin));
    begin = at + 1;
  }
  if (!drop_tail) pieces.push_back(text.substr(begin));
}

template <typename T>
void StrHelper::convert(const std::string& text, T& value) {
  std::istringstream stream(text);
  // Stream input itself gives 0 for no number and holds a value beyond T at
  // T's largest.
  T read{};
  stream >> read;
  value = read;
}

template void StrHelper::convert<float>(const std::string&, float&);
template void StrHelper::convert<int>(const std::string&, int&);

}  // namespace qzface
