/*
 * Reads INI text line by line into a map of sections and writes that map back out. The current
 * section carries over from line to line until another header replaces it, and both directions
 * take their delimiters from the shared Format. Rejected lines are collected in errors while
 * reading goes on.
 */
#include "upgradeclient/ini.h"

namespace inipp {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

void trim_left(std::string& text) {
  size_t at = 0;
  while (at < text.size() && is_space(text[at])) ++at;
  text.erase(0, at);
}

void trim_right(std::string& text) {
  while (!text.empty() && is_space(text.back())) text.pop_back();
}

}  // namespace

void Ini::parse(std::istream& in) {
  std::string line;
  std::string section;
  while (std::getline(in, line)) {
    trim_left(line);
    trim_right(line);
    if (line.empty() || format->is_comment(line[0])) continue;
    if (format->is_section_start(line[0])) {
      if (line.size() >= 2 && format->is_section_end(line.back())) {
        section = line.substr(1, line.size() - 2);
        // Indexing creates the entry, so a section without keys is kept and written too.
        sections[section];
      } else {
        errors.push_back(line);
      }
      continue;
    }
    // The key is the text before the first "="; a line that starts with one has no key.
    size_t assign = std::string::npos;
    for (size_t i = 0; i < line.size(); ++i) {
      if (format->is_assign(line[i])) {
        assign = i;
        break;
      }
    }
    if (assign == std::string::npos || assign == 0) {
      errors.push_back(line);
      continue;
    }
    std::string key = line.substr(0, assign), value = line.substr(assign + 1);
    trim_right(key);
    trim_left(value);
    // emplace does not overwrite: after "a=1", a second "a=2" in the same section leaves 1 in
    // place and lands in errors.
    if (!sections[section].emplace(key, value).second) errors.push_back(line);
  }
}

void Ini::generate(std::ostream& out) const {
  for (const auto& [name, keys] : sections) {
    out << format->section_start << name << format->section_end << '\n';
    for (const auto& [key, value] : keys) out << key << format->assign << value << '\n';
    out << '\n';
  }
}

}  // namespace inipp
