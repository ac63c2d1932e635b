// A small INI reader and writer: sections of keys and values, comments with ";", malformed
// lines collected and ignored. Writing puts out every section and key sorted by name.
#ifndef UPGRADECLIENT_INI_H_
#define UPGRADECLIENT_INI_H_

#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace inipp {

struct Format {
  char section_start = '[';
  char section_end = ']';
  char assign = '=';
  char comment = ';';
  char interpol = '$';
  char interpol_start = '{';
  char interpol_end = '}';
  char interpol_sep = ':';

  bool is_section_start(char c) const { return c == section_start; }
  bool is_section_end(char c) const { return c == section_end; }
  bool is_assign(char c) const { return c == assign; }
  bool is_comment(char c) const { return c == comment; }
};

class Ini {
 public:
  using Section = std::map<std::string, std::string>;
  Ini() : format(std::make_shared<Format>()) {}
  // Adds what the stream holds; never fails.
  void parse(std::istream& in);
  void generate(std::ostream& out) const;

  std::map<std::string, Section> sections;
  std::vector<std::string> errors;
  std::shared_ptr<Format> format;
};

}  // namespace inipp

#endif  // UPGRADECLIENT_INI_H_
