#pragma once
// The name lookup behind the host resolver: IPv4 stream addresses of a host and service,
// completed on the I/O context. Production uses Boost.Asio's resolver (its own thread runs the
// blocking system lookup); tests script answers, errors and silence.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/system/error_code.hpp>

namespace websocketpp {

class HostLookup {
 public:
  using Endpoints = std::vector<boost::asio::ip::tcp::endpoint>;
  using Callback = std::function<void(const boost::system::error_code&, Endpoints)>;

  virtual ~HostLookup() = default;
  // Starts a lookup; `done` runs once, on the I/O context, also when cancelled
  // (boost::asio::error::operation_aborted).
  virtual void async_lookup(const std::string& host, const std::string& service,
                            Callback done) = 0;
  // Aborts every pending lookup.
  virtual void cancel() = 0;
};

std::shared_ptr<HostLookup> MakeAsioHostLookup(boost::asio::io_context& io);

}  // namespace websocketpp
