#include "livenet/wrapper_websocketpp_client.h"

#include <deque>
#include <vector>

#include <boost/asio/connect.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/field.hpp>
#include <boost/beast/websocket.hpp>

#include "livenet/asio_clock.h"
#include "platform/rtcbase/logging.h"

namespace websocketpp::log {

void custom_log::write(uint32_t channel, const char* name, const std::string& text) const {
  if (dynamic_test(channel)) RTC_LOG(LS_INFO) << "[" << name << "] " << text;
}

}  // namespace websocketpp::log

namespace {

namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using boost::asio::ip::tcp;

constexpr auto kConnectTimeout = std::chrono::milliseconds(5000);
constexpr auto kHandshakeTimeout = std::chrono::milliseconds(5000);
constexpr size_t kMaxMessage = 32000000;
constexpr const char* kUserAgent = "rodezi.livenet";

// The access log's channels that stay on: connect, disconnect, endpoint, fail, app.
constexpr uint32_t kAccessConnect = 0x1, kAccessDisconnect = 0x2, kAccessEndpoint = 0x1000,
                   kAccessFail = 0x4000, kAccessApp = 0x8000;

struct Connection {
  explicit Connection(boost::asio::io_context& io) : ws(io), timer(io) {}
  websocket::stream<tcp::socket> ws;
  websocketpp::steady_timer timer;
  beast::flat_buffer buffer;
  boost::system::error_code error;
  bool open = false;
  bool ended = false;
  std::deque<std::string> queue;
};

std::string socketText(const tcp::socket& socket, bool local) {
  boost::system::error_code error;
  const tcp::endpoint endpoint = local ? socket.local_endpoint(error) : socket.remote_endpoint(error);
  if (error) return "Unknown";
  return websocketpp::endpoint_text(endpoint);
}

}  // namespace

struct WebsocketClientForTest::Endpoint {
  boost::asio::io_context* io = nullptr;
  websocketpp::log::custom_log access_log;
  websocketpp::log::custom_log error_log;
  std::function<void(websocketpp::connection_hdl)> open, close, fail;
  std::function<void(websocketpp::connection_hdl, const std::string&)> message;
  std::vector<std::weak_ptr<Connection>> connections;
  // Handlers hold it weakly: once the endpoint is gone they only return.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  void failed(const std::shared_ptr<Connection>& c, boost::system::error_code error) {
    if (c->ended) return;
    c->ended = true;
    c->error = error;
    c->timer.cancel();
    boost::system::error_code ignored;
    c->ws.next_layer().close(ignored);
    fail(c);
  }

  void read(const std::shared_ptr<Connection>& c) {
    std::weak_ptr<bool> token = alive;
    c->ws.async_read(c->buffer, [this, token, c](boost::system::error_code error, size_t) {
      if (!token.lock() || c->ended) return;
      if (error) {
        c->ended = true;
        c->error = error;
        c->open = false;
        close(c);
        return;
      }
      const std::string text = beast::buffers_to_string(c->buffer.data());
      c->buffer.consume(c->buffer.size());
      message(c, text);
      read(c);
    });
  }

  void write(const std::shared_ptr<Connection>& c) {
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

  void start(const std::shared_ptr<Connection>& c, const websocketpp::uri& uri) {
    std::weak_ptr<bool> token = alive;
    c->timer.expires_after(kConnectTimeout);
    c->timer.async_wait([this, token, weak = std::weak_ptr<Connection>(c)](
                            boost::system::error_code error) {
      if (error || !token.lock()) return;
      if (auto c = weak.lock()) failed(c, boost::asio::error::timed_out);
    });
    const std::vector<tcp::endpoint> addresses = uri.addresses();
    if (addresses.empty()) {
      boost::asio::post(*io, [this, token, c] {
        if (token.lock()) failed(c, boost::asio::error::host_not_found);
      });
      return;
    }
    const std::string host = uri.get_host().find(':') != std::string::npos
                                 ? "[" + uri.get_host() + "]"
                                 : uri.get_host();
    const std::string hostHeader = host + ":" + uri.get_port_str();
    const std::string resource = uri.get_resource();
    boost::asio::async_connect(
        c->ws.next_layer(), addresses,
        [this, token, c, hostHeader, resource](boost::system::error_code error, const tcp::endpoint&) {
          if (!token.lock() || c->ended) return;
          if (error) {
            failed(c, error);
            return;
          }
          c->timer.expires_after(kHandshakeTimeout);
          c->timer.async_wait([this, token, weak = std::weak_ptr<Connection>(c)](
                                  boost::system::error_code e) {
            if (e || !token.lock()) return;
            if (auto c = weak.lock()) failed(c, boost::asio::error::timed_out);
          });
          c->ws.read_message_max(kMaxMessage);
          c->ws.set_option(websocket::stream_base::decorator([](websocket::request_type& request) {
            request.set(boost::beast::http::field::user_agent, kUserAgent);
          }));
          c->ws.async_handshake(hostHeader, resource, [this, token, c](boost::system::error_code e) {
            if (!token.lock() || c->ended) return;
            if (e) {
              failed(c, e);
              return;
            }
            c->timer.cancel();
            c->open = true;
            access_log.write(kAccessConnect, "connect", "connection open");
            open(c);
            if (!c->ended) read(c);
          });
        });
  }
};

WebsocketClientForTest::WebsocketClientForTest(const std::string& server_url, uint32_t user_id,
                                               WebSocketCallback* callback)
    : IWebsocketClient(server_url, user_id, callback), _endpoint(std::make_unique<Endpoint>()) {
  _endpoint->access_log.clear_channels(0xFFFFFFFFu);
  _endpoint->access_log.set_channels(kAccessConnect | kAccessDisconnect | kAccessEndpoint |
                                     kAccessFail | kAccessApp);
  _endpoint->error_log.set_channels(0xFFFFFFFFu);
}

WebsocketClientForTest::~WebsocketClientForTest() {
  _hdl.reset();
  _endpoint->alive.reset();
  for (const auto& weak : _endpoint->connections) {
    if (auto c = weak.lock()) {
      boost::system::error_code ignored;
      c->timer.cancel();
      c->ws.next_layer().close(ignored);
    }
  }
}

bool WebsocketClientForTest::do_init(boost::asio::io_context& io) {
  if (_endpoint->io) {
    _endpoint->error_log.write(0x2, "library", "asio::init_asio called from the wrong state");
    RTC_LOG(LS_ERROR) << "init_asio exception : asio::init_asio called from the wrong state";
    return false;
  }
  _endpoint->io = &io;
  _endpoint->open = [this](websocketpp::connection_hdl hdl) { on_open(hdl); };
  _endpoint->close = [this](websocketpp::connection_hdl hdl) { on_close(hdl); };
  _endpoint->fail = [this](websocketpp::connection_hdl hdl) { on_fail(hdl); };
  _endpoint->message = [this](websocketpp::connection_hdl hdl, const std::string& text) {
    on_message(hdl, text);
  };
  return true;
}

bool WebsocketClientForTest::do_connect(std::shared_ptr<websocketpp::uri> uri) {
  if (!_endpoint->io) {
    RTC_LOG(LS_ERROR) << "Get Connection Error:Connection creation attempt failed";
    return false;
  }
  if (uri->get_secure()) {
    RTC_LOG(LS_ERROR) << "Get Connection Error:endpoint not secure";
    return false;
  }
  auto connection = std::make_shared<Connection>(*_endpoint->io);
  std::erase_if(_endpoint->connections, [](const auto& weak) { return weak.expired(); });
  _endpoint->connections.push_back(connection);
  _endpoint->start(connection, *uri);
  _hdl = connection;
  return true;
}

void WebsocketClientForTest::do_disconnect() { do_disconnect(_hdl); }

void WebsocketClientForTest::do_disconnect(websocketpp::connection_hdl hdl) {
  auto c = std::static_pointer_cast<Connection>(hdl.lock());
  if (!c) {
    RTC_LOG(LS_ERROR) << "close websocket error:bad_weak_ptr";
    return;
  }
  if (!c->open || c->ended) {
    RTC_LOG(LS_ERROR) << "close websocket error:invalid state";
    return;
  }
  std::weak_ptr<bool> token = _endpoint->alive;
  c->ws.async_close(websocket::close_code::normal, [token, c](boost::system::error_code) {});
}

bool WebsocketClientForTest::do_send_data(const std::string& text) {
  auto c = std::static_pointer_cast<Connection>(_hdl.lock());
  if (!c || !c->open || c->ended) {
    RTC_LOG(LS_ERROR) << "websocket send data error msg:" << (c ? "invalid state" : "bad_weak_ptr");
    return false;
  }
  c->queue.push_back(text);
  if (c->queue.size() == 1) _endpoint->write(c);
  return true;
}

std::string WebsocketClientForTest::endpoint_pair() {
  if (!_hdl.lock()) return "Error endpoint_pair null";
  return endpoint_pair(_hdl);
}

std::string WebsocketClientForTest::endpoint_pair(websocketpp::connection_hdl hdl) {
  auto c = std::static_pointer_cast<Connection>(hdl.lock());
  if (!c) return "Error endpoint_pair exception bad_weak_ptr";
  const std::string local = socketText(c->ws.next_layer(), true);
  if (local == "Unknown") {
    _endpoint->error_log.write(0x4, "info", "Error getting local endpoint");
  }
  return local + "->" + socketText(c->ws.next_layer(), false);
}

std::string WebsocketClientForTest::error_message(websocketpp::connection_hdl hdl) {
  auto c = std::static_pointer_cast<Connection>(hdl.lock());
  if (!c) return "endpoint_pair exception bad_weak_ptr";
  return c->error.message();
}

bool WebsocketClientForTest::check_connection(websocketpp::connection_hdl hdl) {
  return hdl.lock() == _hdl.lock();
}
