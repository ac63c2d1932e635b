/*
 * Finds one named section in a settings text, stores its lines as parallel key and value lists,
 * and converts a value when it is asked for. init must succeed before get_value answers; it feeds
 * lines through trim, the two section tests and split_string. Lookups then go through
 * find_key_index and leave the caller's default alone on failure. parse_string stands apart and
 * turns separated text into a typed list.
 */
#include "rezizodivi/ocr_engine/config_parser.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <sstream>

#include "rezizodivi/ocr_engine/util/mem_line.h"
#include "rezizodivi/ocr_engine/util/ocr_log.h"

namespace ocr_engine {
namespace {

constexpr char kBlanks[] = " \t\r\n";
constexpr int kLineSize = 1024;

bool sameNoCase(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

}  // namespace

bool ConfigParser::read_mem_line(const char*& cursor, long& remaining, char* dst, int capacity) {
  return read_line_units(cursor, remaining, dst, capacity);
}

std::string& ConfigParser::trim(std::string& s) {
  const size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string::npos) {
    s.clear();
    return s;
  }
  // The tail is cut before the head because first is an index into the untrimmed string. Text of
  // blanks alone has returned above, where both searches would find nothing.
  s.erase(s.find_last_not_of(kBlanks) + 1);
  s.erase(0, first);
  return s;
}

// Trims in place and lowers length to match. The byte at text[length] is moved along as well, so
// it must be readable: "  ab " with length 5 moves 4 bytes, has length 3 after that, and ends as
// "ab" with length 2.
void ConfigParser::trim(char* text, int& length) {
  if (text == nullptr || length <= 0) return;
  // strchr also matches the zero that ends kBlanks, so both loops test for a zero byte themselves.
  int first = 0;
  while (first < length && std::strchr(kBlanks, text[first]) != nullptr && text[first] != 0) ++first;
  if (first > 0) {
    std::memmove(text, text + first, size_t(length - first) + 1);
    length -= first;
  }
  while (length > 0 && text[length - 1] != 0 && std::strchr(kBlanks, text[length - 1]) != nullptr) text[--length] = 0;
}

// Expects a trimmed line and allows no blanks inside the brackets. For "DETECTER" the line must
// have exactly 8 + 2 characters, which keeps a longer name with the same start from matching.
bool ConfigParser::is_event_start(const std::string& line, const char* section) {
  if (line.empty() || section == nullptr || section[0] == 0) return false;
  const size_t n = std::strlen(section);
  return line.size() == n + 2 && line.front() == '[' && line.back() == ']' &&
         strncasecmp(line.c_str() + 1, section, n) == 0;
}

bool ConfigParser::is_event_end(const std::string& line) {
  std::string s = line;
  trim(s);
  return s.size() == 5 && s.front() == '[' && s.back() == ']' && strncasecmp(s.c_str() + 1, "END", 3) == 0;
}

// On false, out keeps its old contents. "beam = 5" split at "=" gives "beam" and "5", while
// "beam=" gives one piece and "a=b=c" three; init skips lines of the last two kinds.
bool ConfigParser::split_string(const std::string& s, const std::string& sep, std::vector<std::string>* out) {
  if (s.empty() || sep.empty() || out == nullptr) return false;
  out->clear();
  size_t from = 0;
  for (size_t at; (at = s.find(sep, from)) != std::string::npos; from = at + sep.size()) {
    std::string piece = s.substr(from, at - from);
    out->push_back(trim(piece));
  }
  std::string rest = s.substr(from);
  if (!rest.empty()) out->push_back(trim(rest));
  return true;
}

int ConfigParser::init(const char* text, long length, const char* section) {
  if (text == nullptr || section == nullptr || length == 0 || section[0] == 0) {
    OCR_LOGE("[OCR][ERROR][%s:45]param is NULL");
    return -1;
  }
  // A parser holds one section for its lifetime. After a failed init both lists are still empty,
  // so another try is allowed.
  if (initialised_ && !keys_.empty()) {
    OCR_LOGE("[OCR][ERROR][%s:50]ConfigParser has been initialized");
    return -1;
  }
  OCR_LOGI("[OCR][INFO][%s:54]Init Config: [%s] %ld", section, length);
  if (length < 1) return -1;
  const char* cursor = text;
  long remaining = length;
  char buffer[kLineSize];
  bool inside = false;
  while (read_mem_line(cursor, remaining, buffer, kLineSize)) {
    std::string line(buffer);  // cut at its first zero byte
    trim(line);
    if (line.empty() || line[0] == '#') continue;
    // Until the header is found every line is passed over, including the keys and the "[END]" of
    // earlier sections. That is why the end test comes after this one.
    if (!inside) {
      inside = is_event_start(line, section);
      continue;
    }
    if (is_event_end(line)) break;
    std::vector<std::string> pieces;
    split_string(line, "=", &pieces);
    if (pieces.size() != 2) {
      OCR_LOGE("[OCR][ERROR][%s:86]read config error %s", line.c_str());
      continue;
    }
    // Keys and values share an index. A repeated key is stored again, but find_key_index returns
    // the first one, so the earlier line wins.
    keys_.push_back(std::move(pieces[0]));
    values_.push_back(std::move(pieces[1]));
  }
  // Reaching the end of the text without "[END]" is accepted as long as the section gave at least
  // one key.
  if (!inside || keys_.empty()) return -1;
  initialised_ = true;
  return 0;
}

int ConfigParser::find_key_index(const char* key) const {
  if (key == nullptr) return -1;
  for (size_t i = 0; i < keys_.size(); ++i)
    if (sameNoCase(keys_[i], key)) return int(i);
  return -1;
}

int ConfigParser::get_value(const char* key, int& value) {
  if (!initialised_) {
    OCR_LOGE("[OCR][ERROR][%s:112]ConfigParser has not been initialized");
    return -1;
  }
  const int i = find_key_index(key);
  if (i < 0) return -1;
  int v = 0;
  // Converts into a local so that value is untouched on failure. Only the start of the text has to
  // be a number: "12ms" gives 12.
  if (std::sscanf(values_[size_t(i)].c_str(), "%d", &v) != 1) return -1;
  value = v;
  return 0;
}

int ConfigParser::get_value(const char* key, float& value) {
  if (!initialised_) {
    OCR_LOGE("[OCR][ERROR][%s:131]ConfigParser has not been initialized");
    return -1;
  }
  const int i = find_key_index(key);
  if (i < 0) return -1;
  float v = 0;
  if (std::sscanf(values_[size_t(i)].c_str(), "%f", &v) != 1) return -1;
  value = v;
  return 0;
}

int ConfigParser::get_value(const char* key, bool& value) {
  if (!initialised_) {
    OCR_LOGE("[OCR][ERROR][%s:148]ConfigParser has not been initialized");
    return -1;
  }
  const int i = find_key_index(key);
  if (i < 0) return -1;
  value = sameNoCase(values_[size_t(i)], "true") || values_[size_t(i)] == "1";
  return 0;
}

int ConfigParser::get_value(const char* key, std::string* value) {
  if (!initialised_) {
    OCR_LOGE("[OCR][ERROR][%s:169]ConfigParser has not been initialized");
    return -1;
  }
  const int i = find_key_index(key);
  if (i < 0 || value == nullptr) return -1;
  *value = values_[size_t(i)];
  return 0;
}

template <typename T>
void parse_string(const std::string& text, const std::string& sep, std::vector<T>& out) {
  out.clear();
  // An empty separator would find the same empty piece for ever.
  if (text.empty() || sep.empty()) return;
  // The added separator lets the loop handle the last piece like the others. "1,2" becomes "1,2,"
  // and gives 1 and 2; "1,2," gives 1, 2 and a repeated 2 for the empty piece at its end.
  const std::string all = text + sep;
  std::stringstream stream;
  T last{};
  for (size_t from = 0, at; (at = all.find(sep, from)) != std::string::npos; from = at + sep.size()) {
    stream << all.substr(from, at - from);
    T v{};
    if (stream >> v) last = v;
    // Reading a piece to its end sets the stream's end flag, and with that set the next insertion
    // would fail.
    stream.clear();
    out.push_back(last);
  }
}

// The template's body is visible only here, so a further element type needs its own instantiation
// to link.
template void parse_string<std::string>(const std::string&, const std::string&, std::vector<std::string>&);
template void parse_string<int>(const std::string&, const std::string&, std::vector<int>&);

}  // namespace ocr_engine
