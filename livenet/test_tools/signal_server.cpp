/*
 * Runs the sockets on one server thread, while the test's calls are posted there and waited for.
 * An accepted socket becomes a Session, which does the TLS handshake if there is one, reads the
 * HTTP upgrade, accepts the WebSocket and then keeps a read loop and a keepalive timer going. Each
 * pending operation holds a shared pointer to its session, so a session lives until its last
 * handler has finished. What the test reads back is kept in Recording under a mutex.
 */
#include "livenet/test_tools/signal_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <type_traits>

#include "livenet/asio_clock.h"

namespace livenet_test {
namespace {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace ssl = boost::asio::ssl;
using boost::asio::ip::tcp;

class SessionBase;

// The mutex guards what the test thread reads through the getters. numbered is touched only on the
// server thread and needs no lock; its weak pointers let finished sessions go.
struct Recording {
  std::mutex mutex;
  livenet_test::SignalServer::Responder responder;  // set and used on the server thread
  std::chrono::milliseconds keepalive_interval = SignalServer::kKeepaliveInterval;  // likewise
  std::vector<std::pair<int, std::weak_ptr<SessionBase>>> numbered;
  std::vector<std::string> received;
  std::string userAgent;
  std::string target;
  int accepted = 0;
  int keepalive_answers = 0;
  int pings = 0;
};

using KeepaliveTimer =
    boost::asio::basic_waitable_timer<websocketpp::RtcSteadyClock, websocketpp::RtcWaitTraits,
                                      boost::asio::any_io_executor>;

class SessionBase {
 public:
  // Stays 0 until the WebSocket handshake has succeeded, then counts from 1.
  int number = 0;
  virtual ~SessionBase() = default;
  virtual void send(const std::string& text) = 0;
  virtual void close() = 0;
  virtual void reset() = 0;
  virtual void drop() = 0;
};

template <bool Tls>
class Session : public SessionBase, public std::enable_shared_from_this<Session<Tls>> {
  using Next = std::conditional_t<Tls, ssl::stream<tcp::socket>, tcp::socket>;

 public:
  Session(tcp::socket socket, ssl::context* context, Recording& recording,
          std::vector<std::shared_ptr<SessionBase>>& sessions)
      : ws_(make(std::move(socket), context)),
        keepalive_timer_(ws_.get_executor()),
        recording_(recording),
        sessions_(sessions) {}

  void start() {
    auto self = this->shared_from_this();
    if constexpr (Tls) {
      ws_.next_layer().async_handshake(ssl::stream_base::server,
                                       [self](boost::system::error_code e) {
                                         if (!e) self->readRequest();
                                       });
    } else {
      readRequest();
    }
  }

  // The write is synchronous, so texts sent one after another leave whole and in order. A failed
  // write is dropped here; the pending read reports a lost connection.
  void send(const std::string& text) override {
    ws_.text(true);
    boost::system::error_code ignored;
    ws_.write(boost::asio::buffer(text), ignored);
  }
  // The timer is cancelled first so that no further keepalive is scheduled during the closing
  // handshake. The captured self keeps the session alive after the caller has removed it from the
  // list.
  void close() override {
    keepalive_timer_.cancel();
    auto self = this->shared_from_this();
    ws_.async_close(websocket::close_code::normal, [self](boost::system::error_code) {});
  }
  void reset() override {
    keepalive_timer_.cancel();
    boost::system::error_code ignored;
    // Linger with a zero timeout makes the close below discard unsent data and send a TCP reset
    // instead of an orderly end.
    beast::get_lowest_layer(ws_).set_option(boost::asio::socket_base::linger(true, 0), ignored);
    beast::get_lowest_layer(ws_).close(ignored);
  }
  // Closes the socket without a WebSocket close frame, and without the linger option that reset
  // sets.
  void drop() override {
    keepalive_timer_.cancel();
    boost::system::error_code ignored;
    beast::get_lowest_layer(ws_).close(ignored);
  }

 private:
  // The TLS stream needs the context as a second argument and the plain one does not. A
  // constructor's initializer list cannot branch with if constexpr, so the choice is made here.
  static websocket::stream<Next> make(tcp::socket socket, ssl::context* context) {
    if constexpr (Tls) {
      return websocket::stream<Next>(std::move(socket), *context);
    } else {
      (void)context;
      return websocket::stream<Next>(std::move(socket));
    }
  }

  void readRequest() {
    auto self = this->shared_from_this();
    // The upgrade request is read separately, rather than by the WebSocket accept, so that its
    // user agent and target can be recorded. They are stored before the accept, so a client that
    // sees its connection open can rely on them being there.
    beast::http::async_read(
        ws_.next_layer(), buffer_, request_, [self](boost::system::error_code e, size_t) {
          if (e) return;
          {
            std::lock_guard lock(self->recording_.mutex);
            self->recording_.userAgent =
                std::string(self->request_[beast::http::field::user_agent]);
            self->recording_.target = std::string(self->request_.target());
          }
          self->ws_.async_accept(self->request_, [self](boost::system::error_code e2) {
            if (e2) return;
            self->sessions_.push_back(self);
            {
              std::lock_guard lock(self->recording_.mutex);
              self->number = ++self->recording_.accepted;
            }
            self->recording_.numbered.emplace_back(self->number, self);
            // The server's record outlives its sessions.
            Recording* recording = &self->recording_;
            // The stream stores this callback, so capturing self would make the session own itself
            // and never be freed. Beast sends the pong itself while a read is pending; only the
            // counting is done here.
            self->ws_.control_callback([recording](websocket::frame_type kind, beast::string_view) {
              if (kind != websocket::frame_type::ping) return;
              std::lock_guard lock(recording->mutex);
              ++recording->pings;
            });
            self->read();
            self->keepalive_after(self->recording_.keepalive_interval);
          });
        });
  }

  // Sends one keepalive per interval and arms itself again with the same interval, so a later
  // change of the setting leaves this connection alone. The first on connection 2 is
  // {"cid":2,"logid":1}, the next has logid 2. Zero or less ends it at once.
  void keepalive_after(std::chrono::milliseconds interval) {
    if (interval.count() <= 0) return;
    auto self = this->shared_from_this();
    keepalive_timer_.expires_after(interval);
    keepalive_timer_.async_wait([self, interval](boost::system::error_code error) {
      if (error) return;
      const std::string keepalive = "{\"cid\":" + std::to_string(self->number) +
                                    ",\"logid\":" + std::to_string(++self->keepalives_) + "}";
      // Remembered before sending, so that read() can recognise the answer by its exact text.
      self->unanswered_.insert(keepalive);
      self->send(keepalive);
      self->keepalive_after(interval);
    });
  }

  void read() {
    auto self = this->shared_from_this();
    // async_read appends to the buffer, so the previous message must be removed first or it would
    // prefix the next one.
    buffer_.consume(buffer_.size());
    ws_.async_read(buffer_, [self](boost::system::error_code error, size_t) {
      if (error) {
        // The waiting timer also holds the session; without this cancel it would go on sending to
        // a dead connection.
        self->keepalive_timer_.cancel();
        return;
      }
      const std::string text = beast::buffers_to_string(self->buffer_.data());
      // An unchanged echo is counted once and skips the record and the responder. A second copy of
      // the same echo is no longer in the set and is treated as an ordinary message.
      if (self->unanswered_.erase(text) == 1) {
        std::lock_guard lock(self->recording_.mutex);
        ++self->recording_.keepalive_answers;
        self->read();
        return;
      }
      {
        std::lock_guard lock(self->recording_.mutex);
        self->recording_.received.push_back(text);
      }
      // The lock is already released, so a responder may use the getters. The message is recorded
      // before its answers go out, so a client that has its answer finds the message in
      // received(). Answers for a number whose session is gone are skipped.
      if (self->recording_.responder) {
        for (const auto& [to, answer] : self->recording_.responder(self->number, text)) {
          for (const auto& entry : self->recording_.numbered) {
            if (entry.first != to) continue;
            if (auto session = entry.second.lock()) session->send(answer);
          }
        }
      }
      self->read();
    });
  }

  // Declared before the timer, which takes its executor from this stream during construction.
  websocket::stream<Next> ws_;
  KeepaliveTimer keepalive_timer_;
  int keepalives_ = 0;
  std::set<std::string> unanswered_;
  beast::flat_buffer buffer_;
  beast::http::request<beast::http::string_body> request_;
  Recording& recording_;
  std::vector<std::shared_ptr<SessionBase>>& sessions_;
};

}  // namespace

struct SignalServer::Impl {
  boost::asio::io_context io;
  tcp::acceptor acceptor{io};
  std::unique_ptr<ssl::context> tls;
  uint16_t port = 0;
  // Oldest first, so back() is the newest. A session stays here after its client has left, until
  // close, reset or stop removes it.
  std::vector<std::shared_ptr<SessionBase>> sessions;
  Recording recording;
  std::thread thread;
  std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;

  // Port 0 lets the system choose; the real number is read back so that restart can bind it again.
  // reuse_address allows that while old connections on the port are still winding down.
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
      // Closing the acceptor completes the pending accept with an error, which ends this loop;
      // listen() starts a new one.
      if (error) return;
      if (tls) {
        std::make_shared<Session<true>>(std::move(socket), tls.get(), recording, sessions)->start();
      } else {
        std::make_shared<Session<false>>(std::move(socket), nullptr, recording, sessions)->start();
      }
      accept();
    });
  }

  // Runs `f` on the server thread and waits for it.
  template <class F>
  void call(F f) {
    // Capturing by reference is fine because the caller waits. It must not be called from the
    // server thread, a responder included: the thread would wait for work that only it can run.
    std::promise<void> done;
    boost::asio::post(io, [&] {
      f();
      done.set_value();
    });
    done.get_future().wait();
  }
};

SignalServer::SignalServer(const std::string& cert_file, const std::string& key_file)
    : impl_(std::make_unique<Impl>()) {
  if (!cert_file.empty()) {
    impl_->tls = std::make_unique<ssl::context>(ssl::context::tls_server);
    impl_->tls->use_certificate_chain_file(cert_file);
    impl_->tls->use_private_key_file(key_file, ssl::context::pem);
  }
  impl_->listen(0);
  // Keeps run() from returning when stop() leaves nothing pending, so that restart() can still
  // post to the thread.
  impl_->work =
      std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
          impl_->io.get_executor());
  impl_->thread = std::thread([this] { impl_->io.run(); });
}

SignalServer::~SignalServer() {
  // stop() needs the server thread running, so it comes before the context is stopped and the
  // thread joined.
  stop();
  impl_->work.reset();
  impl_->io.stop();
  impl_->thread.join();
}

uint16_t SignalServer::port() const { return impl_->port; }

void SignalServer::send(const std::string& text) {
  impl_->call([&] {
    if (!impl_->sessions.empty()) impl_->sessions.back()->send(text);
  });
}

void SignalServer::close() {
  impl_->call([&] {
    if (impl_->sessions.empty()) return;
    impl_->sessions.back()->close();
    // Removing it makes the connection before it the newest: with 1 and 2 open, the next send goes
    // to 1.
    impl_->sessions.pop_back();
  });
}

void SignalServer::reset() {
  impl_->call([&] {
    if (impl_->sessions.empty()) return;
    impl_->sessions.back()->reset();
    impl_->sessions.pop_back();
  });
}

void SignalServer::stop() {
  impl_->call([&] {
    boost::system::error_code ignored;
    impl_->acceptor.close(ignored);
    for (auto& session : impl_->sessions) session->drop();
    impl_->sessions.clear();
  });
}

void SignalServer::restart() {
  impl_->call([&] { impl_->listen(impl_->port); });
}

void SignalServer::set_responder(Responder responder) {
  // Replaced on the server thread, so never in the middle of a responder's call.
  impl_->call([&] { impl_->recording.responder = std::move(responder); });
}

void SignalServer::set_keepalive_interval(std::chrono::milliseconds interval) {
  impl_->call([&] { impl_->recording.keepalive_interval = interval; });
}

std::vector<std::string> SignalServer::received() const {
  std::lock_guard lock(impl_->recording.mutex);
  return impl_->recording.received;
}

std::string SignalServer::user_agent() const {
  std::lock_guard lock(impl_->recording.mutex);
  return impl_->recording.userAgent;
}

std::string SignalServer::target() const {
  std::lock_guard lock(impl_->recording.mutex);
  return impl_->recording.target;
}

int SignalServer::accepted() const {
  std::lock_guard lock(impl_->recording.mutex);
  return impl_->recording.accepted;
}

int SignalServer::keepalive_answers() const {
  std::lock_guard lock(impl_->recording.mutex);
  return impl_->recording.keepalive_answers;
}

int SignalServer::pings() const {
  std::lock_guard lock(impl_->recording.mutex);
  return impl_->recording.pings;
}

}  // namespace livenet_test
