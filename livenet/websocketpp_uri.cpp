/*
 * Splits a server address into its parts in one pass from left to right and puts them back
 * together as text. The constructor returns at the first check that fails and sets valid_ last, so
 * a rejected address may keep its scheme and host but has port 0. The default port serves both
 * directions: it fills in a missing port and is left out again on output.
 */
#include "livenet/websocketpp_uri.h"

#include <charconv>

namespace websocketpp {
namespace {

uint16_t defaultPort(bool secure) { return secure ? 443 : 80; }

}  // namespace

uri::uri(const std::string& text) {
  const size_t schemeEnd = text.find("://");
  if (schemeEnd == std::string::npos) return;
  const std::string scheme = text.substr(0, schemeEnd);
  if (scheme != "ws" && scheme != "wss" && scheme != "http" && scheme != "https") return;
  scheme_ = scheme;
  secure_ = scheme == "wss" || scheme == "https";
  size_t pos = schemeEnd + 3;
  if (pos < text.size() && text[pos] == '[') {
    bracketed_ = true;
    const size_t close = text.find(']', pos);
    if (close == std::string::npos) {
      host_ = text.substr(pos + 1);
      return;
    }
    host_ = text.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    // After the bracket only a port, a path or the end may follow: "[::1]x" is rejected.
    if (pos < text.size() && text[pos] != ':' && text[pos] != '/') return;
  } else {
    const size_t end = text.find_first_of(":/", pos);
    host_ = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end;
  }
  if (host_.empty()) return;
  uint16_t port = defaultPort(secure_);
  if (pos < text.size() && text[pos] == ':') {
    const size_t portEnd = text.find('/', pos + 1);
    const std::string portText =
        text.substr(pos + 1, portEnd == std::string::npos ? std::string::npos : portEnd - pos - 1);
    unsigned value = 0;
    // Parsed wider than 16 bits, so 65536 is seen as too large instead of wrapping to 0. The end
    // check rejects "80x".
    const auto [end, error] =
        std::from_chars(portText.data(), portText.data() + portText.size(), value);
    if (portText.empty() || error != std::errc() || end != portText.data() + portText.size() ||
        value == 0 || value > 65535) {
      return;
    }
    port = static_cast<uint16_t>(value);
    pos = portEnd == std::string::npos ? text.size() : portEnd;
  }
  resource_ = pos < text.size() ? text.substr(pos) : "/";
  port_ = port;
  valid_ = true;
}

std::string uri::str() const {
  std::string text = scheme_ + "://";
  text += bracketed_ ? "[" + host_ + "]" : host_;
  if (port_ != defaultPort(secure_)) text += ":" + std::to_string(port_);
  return text + resource_;
}

std::string uri::verbose_str() const {
  std::string text = str();
  for (const auto& address : addresses_) text += " " + endpoint_text(address);
  return text;
}

std::string endpoint_text(const boost::asio::ip::tcp::endpoint& endpoint) {
  const auto address = endpoint.address();
  const std::string host =
      address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  return host + ":" + std::to_string(endpoint.port());
}

}  // namespace websocketpp
