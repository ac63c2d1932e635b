/*
 * Derives a response's MIME type, charset and expected length from its header fields, with
 * explicit arguments taking precedence over the first two. Missing headers give empty strings and
 * -1.
 */
#include "platform/foundation/url_response.h"

#include <charconv>

namespace foundation {
namespace {

std::string trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// "text/html; charset=utf-8" into its MIME type and charset.
std::pair<std::string, std::string> splitContentType(const std::string* value) {
  if (!value) return {};
  std::string_view v = *value;
  size_t semi = v.find(';');
  std::string mime = lowercased(trim(v.substr(0, semi)));
  std::string charset;
  // Walks the parameters after the first semicolon; each turn cuts v down to what follows. If
  // charset appears twice, the last one wins.
  while (semi != std::string_view::npos) {
    v = v.substr(semi + 1);
    semi = v.find(';');
    std::string param = trim(v.substr(0, semi));
    // The name is matched without case, while the value keeps its own, less a surrounding pair of
    // quotes.
    if (lowercased(param.substr(0, 8)) == "charset=") {
      charset = param.substr(8);
      if (charset.size() >= 2 && charset.front() == '"' && charset.back() == '"')
        charset = charset.substr(1, charset.size() - 2);
    }
  }
  return {mime, charset};
}

int64_t contentLength(const std::string* value) {
  if (!value) return -1;
  int64_t n = -1;
  auto r = std::from_chars(value->data(), value->data() + value->size(), n);
  // Negative, unreadable or overflowing lengths all become -1, so callers have a single value for
  // unknown. Parsing stops at the first non-digit.
  return r.ec == std::errc() && n >= 0 ? n : -1;
}

}  // namespace

// The base class is initialised before the members, so headerFields is still intact when the base
// arguments read it; only afterwards is it moved into headers_.
HTTPURLResponse::HTTPURLResponse(URL url, int statusCode, std::optional<std::string> httpVersion,
                                 std::optional<HeaderFields> headerFields,
                                 std::optional<std::string> mimeType,
                                 std::optional<std::string> textEncodingName)
    : URLResponse(url,
                  mimeType ? *mimeType
                  : headerFields
                      ? splitContentType(headerValue(*headerFields, "Content-Type")).first
                      : std::string(),
                  headerFields ? contentLength(headerValue(*headerFields, "Content-Length")) : -1,
                  textEncodingName ? *textEncodingName
                  : headerFields
                      ? splitContentType(headerValue(*headerFields, "Content-Type")).second
                      : std::string()),
      statusCode_(statusCode),
      httpVersion_(std::move(httpVersion)),
      headers_(std::move(headerFields)) {}

}  // namespace foundation
