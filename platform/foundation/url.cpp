/*
 * Splits a URL in one pass from left to right: byte check, scheme, fragment, query, then authority
 * and path. Each step narrows a view of the text, so their order matters, and any failure discards
 * the half-filled URL.
 */
#include "platform/foundation/url.h"

#include <cctype>
#include <charconv>

namespace foundation {

std::optional<URL> URL::fromString(std::string_view text) {
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c >= 0x7F) return std::nullopt;
  }
  size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
  if (!std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  for (size_t i = 1; i < colon; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  URL url;
  url.text_ = std::string(text);
  url.scheme_ = std::string(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);
  // The fragment goes first, so that a '?' inside it is not taken for the start of a query. It
  // survives only in text_.
  size_t hash = rest.find('#');
  if (hash != std::string_view::npos) rest = rest.substr(0, hash);
  size_t q = rest.find('?');
  if (q != std::string_view::npos) {
    url.query_ = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    url.path_ = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    // The last '@' ends the user information, so an earlier one stays part of it.
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view portText;
    // An IPv6 host has colons of its own; the brackets tell them from the one before the port.
    if (!authority.empty() && authority[0] == '[') {
      size_t close = authority.find(']');
      if (close == std::string_view::npos) return std::nullopt;
      url.host_ = std::string(authority.substr(1, close - 1));
      std::string_view after = authority.substr(close + 1);
      if (!after.empty()) {
        if (after[0] != ':') return std::nullopt;
        portText = after.substr(1);
      }
    } else {
      // Without a colon, pc is npos and substr takes the whole authority as the host.
      size_t pc = authority.rfind(':');
      url.host_ = std::string(authority.substr(0, pc));
      if (pc != std::string_view::npos) portText = authority.substr(pc + 1);
    }
    if (!portText.empty()) {
      unsigned p = 0;
      auto r = std::from_chars(portText.data(), portText.data() + portText.size(), p);
      // from_chars stops at the first non-digit, so "1x" parses as 1; comparing the end pointer is
      // what refuses it.
      if (r.ec != std::errc() || r.ptr != portText.data() + portText.size() || p > 65535)
        return std::nullopt;
      url.port_ = static_cast<uint16_t>(p);
    }
  } else {
    url.path_ = std::string(rest);
  }
  return url;
}

}  // namespace foundation
