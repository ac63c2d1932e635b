#include "livenet/wrapper_websocketpp_client.h"

#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/basic_stream.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <cerrno>
#include <deque>
#include <sstream>
#include <type_traits>
#include <vector>

#include "livenet/asio_clock.h"
#include "platform/rtcbase/logging.h"

namespace websocketpp::log {

void custom_log::write(uint32_t channel, const char* name, const std::string& text) const {
  if (dynamic_test(channel)) RTC_LOG(LS_INFO) << "[" << name << "] " << text;
}

}  // namespace websocketpp::log

namespace websocketpp {
namespace {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace ssl = boost::asio::ssl;
using boost::asio::ip::tcp;

constexpr auto kConnectTimeout = std::chrono::milliseconds(5000);
constexpr auto kHandshakeTimeout = std::chrono::milliseconds(5000);
constexpr auto kCloseHandshakeTimeout = std::chrono::milliseconds(5000);
constexpr auto kShutdownTimeout = std::chrono::milliseconds(5000);
constexpr size_t kMaxMessage = 32000000;
constexpr const char* kUserAgent = "rodezi.livenet";

// Channels of the endpoint's logs, by the WebSocket library's names.
constexpr uint32_t kAccessConnect = 0x1, kAccessDisconnect = 0x2, kAccessDevel = 0x400,
                   kAccessEndpoint = 0x1000, kAccessFail = 0x4000, kAccessApp = 0x8000;
constexpr uint32_t kErrorLibrary = 0x2, kErrorInfo = 0x4;

// A fresh TLS context for every connection: every protocol version the library enables
// except SSL 2 and 3, no compression, the default trust store, the peer verified.
std::shared_ptr<ssl::context> on_tls_init() {
  try {
    auto context = std::make_shared<ssl::context>(ssl::context::sslv23_client);
    context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                         ssl::context::no_sslv3 | ssl::context::single_dh_use |
                         ssl::context::no_compression);
    context->set_default_verify_paths();
    context->set_verify_mode(ssl::verify_peer);
    RTC_LOG(LS_INFO) << "websocket on tls init done";
    return context;
  } catch (const std::exception& e) {
    RTC_LOG(LS_ERROR) << "websocket init tls error:" << e.what();
    return nullptr;
  }
}

using Strand = boost::asio::strand<boost::asio::io_context::executor_type>;
using StrandTimer = boost::asio::basic_waitable_timer<RtcSteadyClock, RtcWaitTraits, Strand>;

// Lets the connection see every read of its socket: while our close frame is out, that is how
// the peer's answer is noticed and the shutdown timed.
class ReadWatch {
 public:
  std::function<void()> on_read;

 private:
  friend class beast::rate_policy_access;
  size_t available_read_bytes() const noexcept { return static_cast<size_t>(-1); }
  size_t available_write_bytes() const noexcept { return static_cast<size_t>(-1); }
  void transfer_read_bytes(size_t) noexcept {
    if (on_read) on_read();
  }
  void transfer_write_bytes(size_t) noexcept {}
  void on_timer() noexcept {}
};

using Tcp = beast::basic_stream<tcp, Strand, ReadWatch>;

// One connection; its socket, stream and timer share one strand, so every handler of the
// connection runs through it.
template <bool Tls>
struct Connection {
  using Next = std::conditional_t<Tls, ssl::stream<Tcp>, Tcp>;

  Connection(boost::asio::io_context& io, std::shared_ptr<ssl::context> context)
      : strand(boost::asio::make_strand(io)),
        tls(std::move(context)),
        ws(make(strand, tls.get())),
        timer(strand) {}

  static websocket::stream<Next> make(const Strand& strand, ssl::context* context) {
    if constexpr (Tls) {
      return websocket::stream<Next>(strand, *context);
    } else {
      (void)context;
      return websocket::stream<Next>(strand);
    }
  }
  Tcp& lowest() { return beast::get_lowest_layer(ws); }
  Tcp::socket_type& socket() { return lowest().socket(); }

  Strand strand;
  std::shared_ptr<ssl::context> tls;  // outlives the stream that uses it
  websocket::stream<Next> ws;
  // The step under way: connect, TLS or opening handshake, closing handshake, shutdown.
  StrandTimer timer;
  beast::flat_buffer buffer;
  boost::system::error_code error;
  bool open = false;
  bool ended = false;
  bool closing = false;   // closed by us: nothing more is taken, the close frame follows the queue
  bool shutting = false;  // the peer's close frame is in: the socket's shutdown is timed
  std::deque<std::string> queue;
};

// Opens `socket` for `protocol` close-on-exec, atomically: no program the host starts holds
// the signalling connection.
void openCloseOnExec(Tcp::socket_type& socket, const tcp& protocol,
                     boost::system::error_code& error) {
  const int fd = ::socket(protocol.family(), protocol.type() | SOCK_CLOEXEC, protocol.protocol());
  if (fd < 0) {
    error.assign(errno, boost::system::system_category());
    return;
  }
  socket.assign(protocol, fd, error);
  if (error) ::close(fd);
}

// One end of a connection, or "Unknown" with the reason in `reason`.
std::string socketText(const Tcp::socket_type& socket, bool local, std::string* reason) {
  boost::system::error_code error;
  const tcp::endpoint endpoint =
      local ? socket.local_endpoint(error) : socket.remote_endpoint(error);
  if (!error) return endpoint_text(endpoint);
  std::ostringstream text;
  text << "Error getting " << (local ? "local" : "remote") << " endpoint: " << error << " ("
       << error.message() << ")";
  *reason = text.str();
  return "Unknown";
}

}  // namespace

class EndpointBase {
 public:
  virtual ~EndpointBase() = default;

  // A new connection to `uri`, its attempt started; null when none could be created.
  virtual std::shared_ptr<void> connect(const uri& uri) = 0;
  virtual bool send(const std::shared_ptr<void>& connection, const std::string& text) = 0;
  virtual void close(const std::shared_ptr<void>& connection) = 0;
  virtual std::string pair(const std::shared_ptr<void>& connection) = 0;
  virtual std::string error(const std::shared_ptr<void>& connection) = 0;

  boost::asio::io_context* io = nullptr;
  log::custom_log access_log;
  log::custom_log error_log;
  std::function<void(connection_hdl)> on_open, on_close, on_fail;
  std::function<void(connection_hdl, const std::string&)> on_message;
  // Handlers hold it weakly: once the endpoint is gone they only return.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

namespace {

template <bool Tls>
class Endpoint : public EndpointBase {
  using Conn = Connection<Tls>;

 public:
  ~Endpoint() override {
    alive.reset();
    for (const auto& weak : connections_) {
      if (auto c = weak.lock()) {
        boost::system::error_code ignored;
        c->timer.cancel();
        c->socket().close(ignored);
      }
    }
  }

  std::shared_ptr<void> connect(const uri& uri) override {
    std::shared_ptr<ssl::context> context;
    if constexpr (Tls) {
      context = on_tls_init();
      if (!context) {
        // No context, no handshake: the attempt fails as a handshake would.
        auto c = std::make_shared<Conn>(
            *io, std::make_shared<ssl::context>(ssl::context::sslv23_client));
        post_failure(c, boost::asio::error::no_protocol_option);
        return c;
      }
    }
    auto c = std::make_shared<Conn>(*io, std::move(context));
    std::erase_if(connections_, [](const auto& weak) { return weak.expired(); });
    connections_.push_back(c);
    start(c, uri);
    return c;
  }

  bool send(const std::shared_ptr<void>& connection, const std::string& text) override {
    auto c = std::static_pointer_cast<Conn>(connection);
    if (!c || !c->open || c->ended || c->closing) {
      RTC_LOG(LS_ERROR) << "websocket send data error msg:"
                        << (c ? "invalid state" : "bad_weak_ptr");
      return false;
    }
    c->queue.push_back(text);
    if (c->queue.size() == 1) write(c);
    return true;
  }

  void close(const std::shared_ptr<void>& connection) override {
    auto c = std::static_pointer_cast<Conn>(connection);
    if (!c) {
      RTC_LOG(LS_ERROR) << "close websocket error:bad_weak_ptr";
      return;
    }
    if (!c->open || c->ended || c->closing) {
      RTC_LOG(LS_ERROR) << "close websocket error:invalid state";
      return;
    }
    c->closing = true;
    arm_end(c, kCloseHandshakeTimeout);
    // The messages already taken go out first; the last one's write sends the close frame.
    if (c->queue.empty()) send_close(c);
  }

  std::string pair(const std::shared_ptr<void>& connection) override {
    auto c = std::static_pointer_cast<Conn>(connection);
    if (!c) return "Error endpoint_pair exception bad_weak_ptr";
    std::string reason;
    const std::string remote = socketText(c->socket(), false, &reason);
    if (!reason.empty()) error_log.write(kErrorInfo, "info", reason);
    reason.clear();
    const std::string local = socketText(c->socket(), true, &reason);
    if (!reason.empty()) error_log.write(kErrorInfo, "info", reason);
    return local + "->" + remote;
  }

  std::string error(const std::shared_ptr<void>& connection) override {
    auto c = std::static_pointer_cast<Conn>(connection);
    if (!c) return "endpoint_pair exception bad_weak_ptr";
    return c->error.message();
  }

 private:
  void post_failure(const std::shared_ptr<Conn>& c, boost::system::error_code error) {
    std::weak_ptr<bool> token = alive;
    boost::asio::post(c->strand, [this, token, c, error] {
      if (token.lock()) failed(c, error);
    });
  }

  void failed(const std::shared_ptr<Conn>& c, boost::system::error_code error) {
    if (c->ended) return;
    c->ended = true;
    c->error = error;
    c->timer.cancel();
    boost::system::error_code ignored;
    c->socket().close(ignored);
    access_log.write(kAccessFail, "fail", error.message());
    on_fail(c);
  }

  // Arms the connection's timer for one step; when it fires first the attempt fails.
  void arm(const std::shared_ptr<Conn>& c, std::chrono::milliseconds timeout) {
    std::weak_ptr<bool> token = alive;
    c->timer.expires_after(timeout);
    c->timer.async_wait([this, token, weak = std::weak_ptr<Conn>(c)](boost::system::error_code e) {
      if (e || !token.lock()) return;
      if (auto c = weak.lock()) failed(c, boost::asio::error::timed_out);
    });
  }

  // Arms the timer of an open connection's closing step; when it fires first the socket is
  // closed, and the read under way reports the end through the close handler.
  void arm_end(const std::shared_ptr<Conn>& c, std::chrono::milliseconds timeout) {
    std::weak_ptr<bool> token = alive;
    c->timer.expires_after(timeout);
    c->timer.async_wait([token, weak = std::weak_ptr<Conn>(c)](boost::system::error_code e) {
      if (e || !token.lock()) return;
      auto c = weak.lock();
      if (!c || c->ended) return;
      c->error = boost::asio::error::timed_out;
      boost::system::error_code ignored;
      c->socket().close(ignored);
    });
  }

  // The read under way receives the end of the connection and reports it.
  void send_close(const std::shared_ptr<Conn>& c) {
    c->ws.async_close(websocket::close_code::normal, [c](boost::system::error_code) {});
  }

  void close_frame_in(const std::shared_ptr<Conn>& c) {
    if (c->shutting || c->ended) return;
    c->shutting = true;
    RTC_LOG(LS_VERBOSE) << "websocket close frame received, code " << c->ws.reason().code;
    arm_end(c, kShutdownTimeout);
  }

  void start(const std::shared_ptr<Conn>& c, const uri& uri) {
    arm(c, kConnectTimeout);
    auto addresses = std::make_shared<const std::vector<tcp::endpoint>>(uri.addresses());
    if (addresses->empty()) {
      post_failure(c, boost::asio::error::host_not_found);
      return;
    }
    const std::string host = uri.get_host();
    const std::string hostHeader =
        (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + uri.get_port_str();
    connect_next(c, addresses, 0, host, hostHeader, uri.get_resource(), {});
  }

  // Tries the addresses in their order, each on a socket of its own opened close-on-exec;
  // the first that accepts wins, and the last one's refusal fails the attempt.
  void connect_next(const std::shared_ptr<Conn>& c,
                    const std::shared_ptr<const std::vector<tcp::endpoint>>& addresses,
                    size_t index, const std::string& host, const std::string& hostHeader,
                    const std::string& resource, boost::system::error_code last) {
    if (index == addresses->size()) {
      failed(c, last);
      return;
    }
    const tcp::endpoint& endpoint = (*addresses)[index];
    boost::system::error_code error;
    c->socket().close(error);
    openCloseOnExec(c->socket(), endpoint.protocol(), error);
    if (error) {
      connect_next(c, addresses, index + 1, host, hostHeader, resource, error);
      return;
    }
    std::weak_ptr<bool> token = alive;
    c->socket().async_connect(endpoint, [this, token, c, addresses, index, host, hostHeader,
                                         resource](boost::system::error_code error) {
      if (!token.lock() || c->ended) return;
      if (error) {
        connect_next(c, addresses, index + 1, host, hostHeader, resource, error);
        return;
      }
      connected(c, host, hostHeader, resource);
    });
  }

  void connected(const std::shared_ptr<Conn>& c, const std::string& host,
                 const std::string& hostHeader, const std::string& resource) {
    if constexpr (Tls) {
      auto& stream = c->ws.next_layer();
      // The server name goes out also for an address literal.
      SSL_set_tlsext_host_name(stream.native_handle(), host.c_str());
      stream.set_verify_mode(ssl::verify_peer);
      stream.set_verify_callback(ssl::host_name_verification(host));
      arm(c, kHandshakeTimeout);
      std::weak_ptr<bool> token = alive;
      stream.async_handshake(ssl::stream_base::client,
                             [this, token, c, hostHeader, resource](boost::system::error_code e) {
                               if (!token.lock() || c->ended) return;
                               if (e) {
                                 failed(c, e);
                                 return;
                               }
                               handshake(c, hostHeader, resource);
                             });
    } else {
      (void)host;
      handshake(c, hostHeader, resource);
    }
  }

  void handshake(const std::shared_ptr<Conn>& c, const std::string& hostHeader,
                 const std::string& resource) {
    arm(c, kHandshakeTimeout);
    c->ws.read_message_max(kMaxMessage);
    c->ws.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
      request.set(beast::http::field::user_agent, kUserAgent);
    }));
    std::weak_ptr<bool> token = alive;
    c->ws.async_handshake(hostHeader, resource, [this, token, c](boost::system::error_code e) {
      if (!token.lock() || c->ended) return;
      if (e) {
        failed(c, e);
        return;
      }
      c->timer.cancel();
      c->open = true;
      // The peer's close frame ends the closing handshake, ours or theirs: the socket's
      // shutdown follows under its own timer. A close the peer starts is seen as a control
      // frame; the answer to ours is read by the close operation, which parses it in a handler
      // it posts itself, so a read during our close is looked at after that handler.
      std::weak_ptr<Conn> weak = c;
      c->ws.control_callback([this, token, weak](websocket::frame_type kind, beast::string_view) {
        if (!token.lock() || kind != websocket::frame_type::close) return;
        if (auto c = weak.lock()) close_frame_in(c);
      });
      c->lowest().rate_policy().on_read = [this, token, weak] {
        auto c = weak.lock();
        if (!c || !c->closing || c->shutting) return;
        auto look = [this, token, weak] {
          auto c = weak.lock();
          if (token.lock() && c && c->ws.reason().code != websocket::close_code::none) {
            close_frame_in(c);
          }
        };
        boost::asio::post(c->strand,
                          [strand = c->strand, look] { boost::asio::post(strand, look); });
      };
      access_log.write(kAccessConnect, "connect", "connection open");
      on_open(c);
      if (c->ended) return;
      read(c);
    });
  }

  void read(const std::shared_ptr<Conn>& c) {
    std::weak_ptr<bool> token = alive;
    c->ws.async_read(c->buffer, [this, token, c](boost::system::error_code error, size_t) {
      if (!token.lock() || c->ended) return;
      if (error) {
        c->ended = true;
        if (!c->error) c->error = error;
        c->open = false;
        c->timer.cancel();
        access_log.write(kAccessDisconnect, "disconnect", c->error.message());
        on_close(c);
        return;
      }
      const std::string text = beast::buffers_to_string(c->buffer.data());
      c->buffer.consume(c->buffer.size());
      on_message(c, text);
      read(c);
    });
  }

  void write(const std::shared_ptr<Conn>& c) {
    std::weak_ptr<bool> token = alive;
    c->ws.text(true);
    c->ws.async_write(boost::asio::buffer(c->queue.front()),
                      [this, token, c](boost::system::error_code error, size_t) {
                        if (!token.lock()) return;
                        c->queue.pop_front();
                        if (error) {
                          RTC_LOG(LS_ERROR) << "websocket send data error msg:" << error.message();
                          c->queue.clear();
                          return;
                        }
                        if (!c->queue.empty()) {
                          write(c);
                        } else if (c->closing) {
                          send_close(c);
                        }
                      });
  }

  std::vector<std::weak_ptr<Conn>> connections_;
};

}  // namespace

BasicClient::BasicClient(const std::string& server_url, uint32_t user_id,
                         WebSocketCallback* callback, bool tls)
    : IWebsocketClient(server_url, user_id, callback) {
  if (tls) {
    _endpoint = std::make_unique<Endpoint<true>>();
  } else {
    _endpoint = std::make_unique<Endpoint<false>>();
  }
  // The endpoint comes up with every channel open and says so on the devel channel; only then
  // is the access log narrowed.
  _endpoint->access_log.set_channels(0xFFFFFFFFu);
  _endpoint->access_log.write(kAccessDevel, "devel", "endpoint constructor");
  _endpoint->access_log.write(kAccessDevel, "devel", "client constructor");
  _endpoint->access_log.clear_channels(0xFFFFFFFFu);
  _endpoint->access_log.set_channels(kAccessConnect | kAccessDisconnect | kAccessEndpoint |
                                     kAccessFail | kAccessApp);
  _endpoint->error_log.set_channels(0xFFFFFFFFu);
  tls_ = tls;
}

BasicClient::~BasicClient() {
  _hdl.reset();
  _endpoint.reset();
}

bool BasicClient::do_init(boost::asio::io_context& io) {
  if (_endpoint->io) {
    _endpoint->error_log.write(kErrorLibrary, "library",
                               "asio::init_asio called from the wrong state");
    RTC_LOG(LS_ERROR) << "init_asio exception : asio::init_asio called from the wrong state";
    return false;
  }
  _endpoint->io = &io;
  _endpoint->on_open = [this](connection_hdl hdl) { on_open(hdl); };
  _endpoint->on_close = [this](connection_hdl hdl) { on_close(hdl); };
  _endpoint->on_fail = [this](connection_hdl hdl) { on_fail(hdl); };
  _endpoint->on_message = [this](connection_hdl hdl, const std::string& text) {
    on_message(hdl, text);
  };
  return true;
}

bool BasicClient::do_connect(std::shared_ptr<websocketpp::uri> uri) {
  if (!_endpoint->io) {
    RTC_LOG(LS_ERROR) << "Get Connection Error:Connection creation attempt failed";
    return false;
  }
  if (uri->get_secure() && !tls_) {
    RTC_LOG(LS_ERROR) << "Get Connection Error:endpoint not secure";
    return false;
  }
  std::shared_ptr<void> connection = _endpoint->connect(*uri);
  if (!connection) {
    RTC_LOG(LS_ERROR) << "Get Connection Error:Connection creation attempt failed";
    return false;
  }
  _hdl = connection;
  return true;
}

void BasicClient::do_disconnect() { do_disconnect(_hdl); }

void BasicClient::do_disconnect(connection_hdl hdl) { _endpoint->close(hdl.lock()); }

bool BasicClient::do_send_data(const std::string& text) {
  return _endpoint->send(_hdl.lock(), text);
}

std::string BasicClient::endpoint_pair() {
  if (!_hdl.lock()) return "Error endpoint_pair null";
  return endpoint_pair(_hdl);
}

std::string BasicClient::endpoint_pair(connection_hdl hdl) { return _endpoint->pair(hdl.lock()); }

std::string BasicClient::error_message(connection_hdl hdl) { return _endpoint->error(hdl.lock()); }

bool BasicClient::check_connection(connection_hdl hdl) { return hdl.lock() == _hdl.lock(); }

}  // namespace websocketpp
