/*
 * Adapts Boost.Asio's TCP resolver to HostLookup: MakeAsioHostLookup() hands out an object whose
 * lookups pass IPv4 endpoints to a callback as a plain vector.
 */
#include "livenet/host_lookup.h"

namespace websocketpp {
namespace {

class AsioHostLookup : public HostLookup {
 public:
  explicit AsioHostLookup(boost::asio::io_context& io) : resolver_(io) {}

  void async_lookup(const std::string& host, const std::string& service, Callback done) override {
    using boost::asio::ip::tcp;
    // With address_configured, IPv4 answers come only if the system has a non-loopback IPv4
    // address.
    resolver_.async_resolve(
        tcp::v4(), host, service, tcp::resolver::address_configured,
        [done = std::move(done)](const boost::system::error_code& error,
                                 tcp::resolver::results_type results) {
          Endpoints endpoints;
          // On an error the results are empty, and so is the list passed on.
          for (const auto& entry : results) endpoints.push_back(entry.endpoint());
          done(error, std::move(endpoints));
        });
  }

  void cancel() override { resolver_.cancel(); }

 private:
  boost::asio::ip::tcp::resolver resolver_;
};

}  // namespace

std::shared_ptr<HostLookup> MakeAsioHostLookup(boost::asio::io_context& io) {
  return std::make_shared<AsioHostLookup>(io);
}

}  // namespace websocketpp
