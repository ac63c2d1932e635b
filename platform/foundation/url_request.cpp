/*
 * Looks up, replaces and extends request header fields without regard to case, so a name is found
 * however it was first spelled.
 */
#include "platform/foundation/url_request.h"

namespace foundation {
namespace {

HeaderFields::iterator findField(HeaderFields& headers, std::string_view name) {
  const std::string lower = lowercased(name);
  for (auto it = headers.begin(); it != headers.end(); ++it)
    if (lowercased(it->first) == lower) return it;
  return headers.end();
}

}  // namespace

const std::string* URLRequest::valueForHTTPHeaderField(std::string_view name) const {
  return headerValue(headers_, name);
}

void URLRequest::setValueForHTTPHeaderField(std::optional<std::string> value, std::string_view name) {
  auto it = findField(headers_, name);
  // Erasing first lets the new spelling of the name replace the old one; assigning under another
  // spelling could otherwise leave two fields.
  if (it != headers_.end()) headers_.erase(it);
  if (value) headers_[std::string(name)] = std::move(*value);
}

void URLRequest::addValueForHTTPHeaderField(const std::string& value, std::string_view name) {
  auto it = findField(headers_, name);
  if (it == headers_.end()) {
    headers_[std::string(name)] = value;
    return;
  }
  // The present field keeps its spelling: "a" extended with "b" reads "a,b".
  it->second += "," + value;
}

}  // namespace foundation
