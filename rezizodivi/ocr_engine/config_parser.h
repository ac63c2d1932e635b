#pragma once
// The recogniser's settings: sections of "key = value" lines in the package's "config" entry,
// opened by "[NAME]" and closed by "[END]" (names, END and keys compared without letter case),
// with blank lines and lines starting with '#' skipped. Each component reads its own section
// with a parser of its own, asking for each key into a field that holds its default.
#include <string>
#include <vector>

namespace ocr_engine {

class ConfigParser {
 public:
  // Reads the first occurrence of the section from `length` bytes of text; 0 when it held a key.
  int init(const char* text, long length, const char* section);
  bool is_empty() const { return !initialised_ || keys_.empty(); }
  int find_key_index(const char* key) const;

  // 0 when the key was there and its value converted; otherwise -1 and value untouched.
  int get_value(const char* key, int& value);
  int get_value(const char* key, float& value);
  // True for "true" in any case and "1"; anything else is false.
  int get_value(const char* key, bool& value);
  int get_value(const char* key, std::string* value);

  // The next line (with its line feed or zero byte) of at most capacity - 1 bytes into dst;
  // false at the end, and for a capacity that could take nothing.
  static bool read_mem_line(const char*& cursor, long& remaining, char* dst, int capacity);
  // Spaces, tabs, carriage returns and line feeds off both ends.
  static std::string& trim(std::string& s);
  static void trim(char* text, int& length);
  static bool is_event_start(const std::string& line, const char* section);
  static bool is_event_end(const std::string& line);
  // Trimmed pieces between separators; a separator at the very end adds no empty piece.
  static bool split_string(const std::string& s, const std::string& sep, std::vector<std::string>* out);

 private:
  std::vector<std::string> keys_;
  std::vector<std::string> values_;
  bool initialised_ = false;
};

// One value per piece of text between separators, read from one stream shared by the pieces; a
// piece without a value repeats the value before it (0 or empty for the first). An empty
// separator gives nothing.
template <typename T>
void parse_string(const std::string& text, const std::string& sep, std::vector<T>& out);

extern template void parse_string<std::string>(const std::string&, const std::string&, std::vector<std::string>&);
extern template void parse_string<int>(const std::string&, const std::string&, std::vector<int>&);

}  // namespace ocr_engine
