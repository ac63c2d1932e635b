#pragma once
// A name lookup that tests answer by hand: each request waits until the test answers it,
// fails it, or leaves it silent; cancelling completes every pending one as aborted. All
// completions are posted to the I/O context, as Boost.Asio's resolver does.
#include <deque>
#include <stdexcept>
#include <string>
#include <utility>

#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>

#include "livenet/host_lookup.h"

namespace livenet_test {

class ScriptedHostLookup : public websocketpp::HostLookup {
 public:
  explicit ScriptedHostLookup(boost::asio::io_context& io) : io_(io) {}

  struct Request {
    std::string host;
    std::string service;
    Callback done;
  };

  void async_lookup(const std::string& host, const std::string& service, Callback done) override {
    pending.push_back({host, service, std::move(done)});
    ++started;
  }
  void cancel() override {
    while (!pending.empty()) complete(boost::asio::error::operation_aborted, {});
  }

  // Completes the oldest pending request.
  void answer(std::initializer_list<const char*> addresses, uint16_t port = 443) {
    Endpoints endpoints;
    for (const char* a : addresses) {
      endpoints.emplace_back(boost::asio::ip::make_address(a), port);
    }
    complete({}, std::move(endpoints));
  }
  void fail(boost::system::error_code error = boost::asio::error::host_not_found) {
    complete(error, {});
  }

  std::deque<Request> pending;
  int started = 0;

 private:
  void complete(boost::system::error_code error, Endpoints endpoints) {
    if (pending.empty()) throw std::logic_error("no lookup is pending");
    Request request = std::move(pending.front());
    pending.pop_front();
    boost::asio::post(io_, [done = std::move(request.done), error,
                            endpoints = std::move(endpoints)]() mutable {
      done(error, std::move(endpoints));
    });
  }

  boost::asio::io_context& io_;
};

}  // namespace livenet_test
