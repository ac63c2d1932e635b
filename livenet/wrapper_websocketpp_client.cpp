#include "livenet/wrapper_websocketpp_client.h"

#include <deque>
#include <type_traits>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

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
constexpr size_t kMaxMessage = 32000000;
constexpr const char* kUserAgent = "rodezi.livenet";

// Channels of the endpoint's logs, by the WebSocket library's names.
constexpr uint32_t kAccessConnect = 0x1, kAccessDisconnect = 0x2, kAccessEndpoint = 0x1000,
                   kAccessFail = 0x4000, kAccessApp = 0x8000;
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

template <bool Tls>
struct Connection {
  using Next = std::conditional_t<Tls, ssl::stream<tcp::socket>, tcp::socket>;

  Connection(boost::asio::io_context& io, std::shared_ptr<ssl::context> context)
      : tls(std::move(context)), ws(make(io, tls.get())), timer(io) {}

  static websocket::stream<Next> make(boost::asio::io_context& io, ssl::context* context) {
    if constexpr (Tls) {
      return websocket::stream<Next>(io, *context);
    } else {
      (void)context;
      return websocket::stream<Next>(io);
    }
  }
  tcp::socket& socket() { return beast::get_lowest_layer(ws); }

  std::shared_ptr<ssl::context> tls;  // outlives the stream that uses it
  websocket::stream<Next> ws;
  steady_timer timer;
  beast::flat_buffer buffer;
  boost::system::error_code error;
  bool open = false;
  bool ended = false;
  std::deque<std::string> queue;
};

std::string socketText(const tcp::socket& socket, bool local) {
  boost::system::error_code error;
  const tcp::endpoint endpoint =
      local ? socket.local_endpoint(error) : socket.remote_endpoint(error);
  if (error) return "Unknown";
  return endpoint_text(endpoint);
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
        auto c = std::make_shared<Conn>(*io, std::make_shared<ssl::context>(ssl::context::sslv23_client));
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
    if (!c || !c->open || c->ended) {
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
    if (!c->open || c->ended) {
      RTC_LOG(LS_ERROR) << "close websocket error:invalid state";
      return;
    }
    c->ws.async_close(websocket::close_code::normal, [c](boost::system::error_code) {});
  }

  std::string pair(const std::shared_ptr<void>& connection) override {
    auto c = std::static_pointer_cast<Conn>(connection);
    if (!c) return "Error endpoint_pair exception bad_weak_ptr";
    const std::string local = socketText(c->socket(), true);
    if (local == "Unknown") error_log.write(kErrorInfo, "info", "Error getting local endpoint");
    return local + "->" + socketText(c->socket(), false);
  }

  std::string error(const std::shared_ptr<void>& connection) override {
    auto c = std::static_pointer_cast<Conn>(connection);
    if (!c) return "endpoint_pair exception bad_weak_ptr";
    return c->error.message();
  }

 private:
  void post_failure(const std::shared_ptr<Conn>& c, boost::system::error_code error) {
    std::weak_ptr<bool> token = alive;
    boost::asio::post(*io, [this, token, c, error] {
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

  void start(const std::shared_ptr<Conn>& c, const uri& uri) {
    arm(c, kConnectTimeout);
    const std::vector<tcp::endpoint> addresses = uri.addresses();
    if (addresses.empty()) {
      post_failure(c, boost::asio::error::host_not_found);
      return;
    }
    const std::string host = uri.get_host();
    const std::string hostHeader =
        (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + uri.get_port_str();
    const std::string resource = uri.get_resource();
    std::weak_ptr<bool> token = alive;
    boost::asio::async_connect(
        c->socket(), addresses,
        [this, token, c, host, hostHeader, resource](boost::system::error_code error,
                                                     const tcp::endpoint&) {
          if (!token.lock() || c->ended) return;
          if (error) {
            failed(c, error);
            return;
          }
          if constexpr (Tls) {
            auto& stream = c->ws.next_layer();
            // The server name goes out also for an address literal.
            SSL_set_tlsext_host_name(stream.native_handle(), host.c_str());
            stream.set_verify_mode(ssl::verify_peer);
            stream.set_verify_callback(ssl::host_name_verification(host));
            arm(c, kHandshakeTimeout);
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
            handshake(c, hostHeader, resource);
          }
        });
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
      access_log.write(kAccessConnect, "connect", "connection open");
      on_open(c);
      if (!c->ended) read(c);
    });
  }

  void read(const std::shared_ptr<Conn>& c) {
    std::weak_ptr<bool> token = alive;
    c->ws.async_read(c->buffer, [this, token, c](boost::system::error_code error, size_t) {
      if (!token.lock() || c->ended) return;
      if (error) {
        c->ended = true;
        c->error = error;
        c->open = false;
        access_log.write(kAccessDisconnect, "disconnect", error.message());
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
                        if (!c->queue.empty()) write(c);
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

std::string BasicClient::endpoint_pair(connection_hdl hdl) {
  return _endpoint->pair(hdl.lock());
}

std::string BasicClient::error_message(connection_hdl hdl) {
  return _endpoint->error(hdl.lock());
}

bool BasicClient::check_connection(connection_hdl hdl) { return hdl.lock() == _hdl.lock(); }

}  // namespace websocketpp
