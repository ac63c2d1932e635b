/*
 * Builds a response head from lines: feed starts over at each status line, passes named fields to
 * addHeader and reports the blank line that ends a final head. names_ maps a lower-case name to
 * the spelling that is its key in headers, so the two are cleared together.
 */
#include "platform/urlsession/response_head.h"

#include <string>

namespace urlsession {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

}  // namespace

// A repeated name, in any case, joins the value to the first line's, under the first line's
// spelling.
void ResponseHead::addHeader(std::string_view name, std::string_view value) {
  const auto [known, fresh] = names_.try_emplace(foundation::lowercased(name), name);
  if (!fresh) {
    auto existing = headers.find(known->second);
    if (existing != headers.end()) {
      existing->second.append(", ").append(value);
      return;
    }
    // headers is public, so its entry may have been removed outside; the new spelling then becomes
    // the key.
    known->second = std::string(name);
  }
  headers[std::string(name)] = std::string(value);
}

bool ResponseHead::feed(std::string_view line) {
  if (line.rfind("HTTP/", 0) == 0) {
    headers.clear();
    names_.clear();
    status = 0;
    auto space = line.find(' ');
    if (space != std::string_view::npos) {
      // At most three digits count, so "abc" leaves status 0 and its blank line returns false.
      std::string_view code = line.substr(space + 1, 3);
      for (char c : code) {
        if (c < '0' || c > '9') break;
        status = status * 10 + (c - '0');
      }
    }
    return false;
  }
  std::string_view text = trim(line);
  if (!text.empty()) {
    auto colon = text.find(':');
    if (colon != std::string_view::npos && colon > 0) {
      std::string_view name = trim(text.substr(0, colon));
      if (!name.empty()) addHeader(name, trim(text.substr(colon + 1)));
    }
    return false;
  }
  return status >= 200;
}

}  // namespace urlsession
