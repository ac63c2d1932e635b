/*
 * Holds a host string and a port as one value that can be ordered and compared, with the text
 * forms built from them on demand.
 */
#ifndef QUIC_NET_HOST_PORT_PAIR_H_
#define QUIC_NET_HOST_PORT_PAIR_H_

#include <cstdint>
#include <string>

#include "quic/base/string_piece.h"
#include "quic/net/ip_endpoint.h"

namespace net {

class HostPortPair {
 public:
  HostPortPair() : port_(0) {}
  HostPortPair(base::StringPiece in_host, uint16_t in_port);
  static HostPortPair FromIPEndPoint(const IPEndPoint& ipe);

  bool operator<(const HostPortPair& other) const;
  // Hosts are compared byte by byte, so "A.com" and "a.com" differ.
  bool Equals(const HostPortPair& other) const {
    return port_ == other.port_ && host_ == other.host_;
  }
  // Both parts must be unset: an empty host with port 443 is not empty.
  bool IsEmpty() const { return host_.empty() && port_ == 0; }
  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }
  void set_host(const std::string& in_host) { host_ = in_host; }
  void set_port(uint16_t in_port) { port_ = in_port; }

  std::string ToString() const;
  // An IPv6 literal gets brackets.
  std::string HostForURL() const;

 private:
  // Kept without brackets, since HostForURL adds them when it finds a colon.
  std::string host_;
  uint16_t port_;
};

}  // namespace net

#endif  // QUIC_NET_HOST_PORT_PAIR_H_
