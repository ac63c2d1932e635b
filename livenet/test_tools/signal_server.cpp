#include "livenet/test_tools/signal_server.h"

#include <future>
#include <mutex>
#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace livenet_test {
namespace {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using boost::asio::ip::tcp;

struct Session {
  explicit Session(tcp::socket socket) : ws(std::move(socket)) {}
  websocket::stream<tcp::socket> ws;
  beast::flat_buffer buffer;
  beast::http::request<beast::http::string_body> request;
  std::vector<std::string> queue;
};

}  // namespace

struct SignalServer::Impl {
  boost::asio::io_context io;
  tcp::acceptor acceptor{io};
  uint16_t port = 0;
  std::vector<std::shared_ptr<Session>> sessions;
  mutable std::mutex mutex;
  std::vector<std::string> received;
  std::string userAgent;
  std::string target;
  int accepted = 0;
  std::thread thread;
  std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;

  void listen(uint16_t onPort) {
    acceptor.open(tcp::v4());
    acceptor.set_option(tcp::acceptor::reuse_address(true));
    acceptor.bind(tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), onPort));
    acceptor.listen();
    port = acceptor.local_endpoint().port();
    accept();
  }

  void accept() {
    acceptor.async_accept([this](boost::system::error_code error, tcp::socket socket) {
      if (error) return;
      auto session = std::make_shared<Session>(std::move(socket));
      beast::http::async_read(session->ws.next_layer(), session->buffer, session->request,
                              [this, session](boost::system::error_code e, size_t) {
                                if (e) return;
                                {
                                  std::lock_guard lock(mutex);
                                  userAgent = std::string(session->request[beast::http::field::user_agent]);
                                  target = std::string(session->request.target());
                                }
                                session->ws.async_accept(session->request, [this, session](boost::system::error_code e2) {
                                  if (e2) return;
                                  sessions.push_back(session);
                                  {
                                    std::lock_guard lock(mutex);
                                    ++accepted;
                                  }
                                  read(session);
                                });
                              });
      accept();
    });
  }

  void read(const std::shared_ptr<Session>& session) {
    session->buffer.consume(session->buffer.size());
    session->ws.async_read(session->buffer, [this, session](boost::system::error_code error, size_t) {
      if (error) return;
      {
        std::lock_guard lock(mutex);
        received.push_back(beast::buffers_to_string(session->buffer.data()));
      }
      read(session);
    });
  }

  // Runs `f` on the server thread and waits for it.
  template <class F>
  void call(F f) {
    std::promise<void> done;
    boost::asio::post(io, [&] {
      f();
      done.set_value();
    });
    done.get_future().wait();
  }
};

SignalServer::SignalServer() : impl_(std::make_unique<Impl>()) {
  impl_->listen(0);
  impl_->work = std::make_unique<
      boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
      impl_->io.get_executor());
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

SignalServer::~SignalServer() {
  stop();
  impl_->work.reset();
  impl_->io.stop();
  impl_->thread.join();
}

uint16_t SignalServer::port() const { return impl_->port; }

void SignalServer::send(const std::string& text) {
  impl_->call([&] {
    if (impl_->sessions.empty()) return;
    auto session = impl_->sessions.back();
    session->ws.text(true);
    boost::system::error_code ignored;
    session->ws.write(boost::asio::buffer(text), ignored);
  });
}

void SignalServer::close() {
  impl_->call([&] {
    if (impl_->sessions.empty()) return;
    auto session = impl_->sessions.back();
    session->ws.async_close(websocket::close_code::normal, [session](boost::system::error_code) {});
    impl_->sessions.pop_back();
  });
}

void SignalServer::reset() {
  impl_->call([&] {
    if (impl_->sessions.empty()) return;
    auto& socket = impl_->sessions.back()->ws.next_layer();
    boost::system::error_code ignored;
    socket.set_option(boost::asio::socket_base::linger(true, 0), ignored);
    socket.close(ignored);
    impl_->sessions.pop_back();
  });
}

void SignalServer::stop() {
  impl_->call([&] {
    boost::system::error_code ignored;
    impl_->acceptor.close(ignored);
    for (auto& session : impl_->sessions) session->ws.next_layer().close(ignored);
    impl_->sessions.clear();
  });
}

void SignalServer::restart() {
  impl_->call([&] { impl_->listen(impl_->port); });
}

std::vector<std::string> SignalServer::received() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->received;
}

std::string SignalServer::user_agent() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->userAgent;
}

std::string SignalServer::target() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->target;
}

int SignalServer::accepted() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->accepted;
}

}  // namespace livenet_test
