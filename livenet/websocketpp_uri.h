#pragma once
// The signalling server's address: scheme ("ws", "wss", "http", "https"; "wss" and "https"
// are secure), host (an IPv6 literal in brackets, else the text up to ":" or "/"), port
// (default 443 when secure, else 80) and resource ("/" and the rest). The host resolver adds
// the list of addresses the connection goes to, so the connection itself never looks a name
// up. An address that does not parse leaves the record invalid with port 0.
#include <cstdint>
#include <string>
#include <vector>

#include <boost/asio/ip/tcp.hpp>

namespace websocketpp {

class uri {
 public:
  explicit uri(const std::string& text);

  bool get_valid() const { return valid_; }
  bool get_secure() const { return secure_; }
  const std::string& get_scheme() const { return scheme_; }
  // Without brackets for an IPv6 literal.
  const std::string& get_host() const { return host_; }
  uint16_t get_port() const { return port_; }
  std::string get_port_str() const { return std::to_string(port_); }
  const std::string& get_resource() const { return resource_; }

  // scheme "://" host, ":" port only when not the default, resource.
  std::string str() const;
  // str() followed by " " and each address.
  std::string verbose_str() const;

  const std::vector<boost::asio::ip::tcp::endpoint>& addresses() const { return addresses_; }
  void set_addresses(std::vector<boost::asio::ip::tcp::endpoint> addresses) {
    addresses_ = std::move(addresses);
  }

 private:
  std::string scheme_;
  std::string host_;
  std::string resource_;
  uint16_t port_ = 0;
  bool secure_ = false;
  bool valid_ = false;
  bool bracketed_ = false;  // given as an IPv6 literal
  std::vector<boost::asio::ip::tcp::endpoint> addresses_;
};

// "a.b.c.d:port", IPv6 in brackets.
std::string endpoint_text(const boost::asio::ip::tcp::endpoint& endpoint);

}  // namespace websocketpp
