#include "platform/rtcbase/socket_address.h"

#include <charconv>

namespace rtc {

SocketAddress::SocketAddress() : port_(0) {}

SocketAddress::SocketAddress(const std::string& hostname, int port) : port_(0) {
  SetIP(hostname);
  SetPort(port);
}

SocketAddress::SocketAddress(const IPAddress& ip, int port) : port_(0) {
  SetIP(ip);
  SetPort(port);
}

void SocketAddress::Clear() {
  hostname_.clear();
  ip_ = IPAddress();
  port_ = 0;
}

void SocketAddress::SetIP(const std::string& hostname) {
  hostname_ = hostname;
  ip_ = IPAddress();
  IPFromString(hostname, &ip_);
}

void SocketAddress::SetIP(const IPAddress& ip) {
  hostname_.clear();
  ip_ = ip;
}

void SocketAddress::SetPort(int port) { port_ = static_cast<uint16_t>(port); }

bool SocketAddress::IsNil() const { return hostname_.empty() && ip_.IsNil() && port_ == 0; }

std::string SocketAddress::HostAsURIString() const {
  if (ip_.family() == AF_INET6) return "[" + ip_.ToString() + "]";
  if (!ip_.IsNil()) return ip_.ToString();
  return hostname_;
}

std::string SocketAddress::ToString() const {
  return HostAsURIString() + ":" + std::to_string(port_);
}

bool SocketAddress::FromString(const std::string& text) {
  Clear();
  if (text.empty()) return false;
  std::string host;
  std::string portText;
  if (text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string::npos) return false;
    host = text.substr(1, close - 1);
    if (close + 1 < text.size()) {
      if (text[close + 1] != ':') return false;
      portText = text.substr(close + 2);
      if (portText.empty()) return false;
    }
  } else {
    const size_t colon = text.find(':');
    if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos) {
      // A bare IPv6 address carries no port.
      host = text;
    } else if (colon != std::string::npos) {
      host = text.substr(0, colon);
      portText = text.substr(colon + 1);
      if (portText.empty()) return false;
    } else {
      host = text;
    }
  }
  int port = 0;
  if (!portText.empty()) {
    const auto [end, error] =
        std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (error != std::errc() || end != portText.data() + portText.size() || port < 0 ||
        port > 65535) {
      return false;
    }
  }
  if (host.empty()) return false;
  SetIP(host);
  SetPort(port);
  return true;
}

bool SocketAddress::FromIPPortString(const std::string& text) {
  // A host without a port (a bare IPv6 address among them) gets port 0 from FromString.
  if (!FromString(text) || ip_.IsNil() || port_ == 0) {
    Clear();
    return false;
  }
  return true;
}

namespace {
// Without a specific IP the host name tells addresses apart.
bool NamedByHost(const IPAddress& ip) { return ip.IsNil() || IPIsAny(ip); }
}  // namespace

bool SocketAddress::operator==(const SocketAddress& other) const {
  if (port_ != other.port_ || ip_ != other.ip_) return false;
  return !NamedByHost(ip_) || hostname_ == other.hostname_;
}

bool SocketAddress::operator<(const SocketAddress& other) const {
  if (ip_ != other.ip_) return ip_ < other.ip_;
  if (NamedByHost(ip_) && hostname_ != other.hostname_) return hostname_ < other.hostname_;
  return port_ < other.port_;
}

}  // namespace rtc
