#pragma once
// A URL as the web view proxy reads it: the absolute text as given, and its
// scheme, host, port and path split out (RFC 3986). Parsing does not change
// the text, so two URLs compare by what the page wrote.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace foundation {

class URL {
 public:
  // Nullopt for text without a scheme, or with bytes no URL may hold
  // (controls, blanks, non-ASCII).
  static std::optional<URL> fromString(std::string_view text);

  const std::string& absoluteString() const { return text_; }
  // As written, empty when absent. The host has no brackets and no port.
  const std::string& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }
  // Nullopt when the URL names none.
  std::optional<uint16_t> port() const { return port_; }
  // "/" when an authority is present and the path is empty.
  const std::string& path() const { return path_; }
  const std::string& query() const { return query_; }

  bool operator==(const URL& other) const { return text_ == other.text_; }

 private:
  std::string text_, scheme_, host_, path_, query_;
  std::optional<uint16_t> port_;
};

}  // namespace foundation
