#pragma once
// The head of an HTTP response as the transfer hands it over, one line at a
// time: the status line, the header fields (repeated names joined with ", ",
// as the platform reports them), and the blank line that ends it. Interim
// heads (1xx) are forgotten when the real one starts.
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/foundation/http_cookie.h"

namespace urlsession {

struct ResponseHead {
  int status = 0;
  foundation::HeaderFields headers;
  // True when `line` ended a final (status 200 or more) head.
  bool feed(std::string_view line);

 private:
  void addHeader(std::string_view name, std::string_view value);

  // Each name in `headers` by its lower-case form, so that a head of many lines is read in
  // linear time.
  std::unordered_map<std::string, std::string> names_;
};

}  // namespace urlsession
