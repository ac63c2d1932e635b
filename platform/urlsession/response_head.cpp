#include "platform/urlsession/response_head.h"

#include <string>

namespace urlsession {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

void addHeader(foundation::HeaderFields& headers, const std::string& name, std::string_view value) {
  const std::string lower = foundation::lowercased(name);
  for (auto& [key, existing] : headers) {
    if (foundation::lowercased(key) == lower) {
      existing.append(", ").append(value);
      return;
    }
  }
  headers[name] = std::string(value);
}

}  // namespace

bool ResponseHead::feed(std::string_view line) {
  if (line.rfind("HTTP/", 0) == 0) {
    headers.clear();
    status = 0;
    auto space = line.find(' ');
    if (space != std::string_view::npos) {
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
      if (!name.empty()) addHeader(headers, std::string(name), trim(text.substr(colon + 1)));
    }
    return false;
  }
  return status >= 200;
}

}  // namespace urlsession
