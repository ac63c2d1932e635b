/*
 * Builds a host and port value and turns it into URL-ready text. ToString gets the host from
 * HostForURL and appends the port, so bracketing is decided in one place.
 */
#include "quic/net/host_port_pair.h"

#include "quic/base/logging.h"
#include "quic/base/string_printf.h"
#include "quic/base/string_util.h"

namespace net {

HostPortPair::HostPortPair(base::StringPiece in_host, uint16_t in_port)
    : host_(in_host.as_string()), port_(in_port) {}

// The host is stored without brackets, and an unset end point address gives an empty host with the
// port kept.
HostPortPair HostPortPair::FromIPEndPoint(const IPEndPoint& ipe) {
  return HostPortPair(ipe.ToStringWithoutPort(), ipe.port());
}

// The port decides first, so ("b", 80) sorts before ("a", 443).
bool HostPortPair::operator<(const HostPortPair& other) const {
  if (port_ != other.port_) return port_ < other.port_;
  return host_ < other.host_;
}

std::string HostPortPair::ToString() const {
  std::string ret(HostForURL());
  ret += ':';
  ret += std::to_string(port_);
  return ret;
}

std::string HostPortPair::HostForURL() const {
  if (host_.find('\0') != std::string::npos) {
    std::string host_for_log(host_);
    size_t nullpos;
    while ((nullpos = host_for_log.find('\0')) != std::string::npos)
      host_for_log.replace(nullpos, 1, "%00");
    QUIC_LOG(FATAL) << "Host has a null char: " << host_for_log;
  }
  if (host_.find(':') != std::string::npos) {
    QUIC_DCHECK_NE(host_[0], '[');
    // The %s conversion ends at the first null char, which is one reason such hosts are caught
    // above.
    return base::StringPrintf("[%s]", host_.c_str());
  }
  return host_;
}

}  // namespace net
