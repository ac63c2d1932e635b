#pragma once
// The concrete signalling clients: the WebSocket endpoint under IWebsocketClient.
// WebsocketClientForTest speaks plain TCP, WebsocketClient TLS. The endpoint
// connects to the resolver's address list itself, without a name lookup of its own, under a
// 5 s connect timer, then runs the opening handshake (5 s) with the user agent
// "rodezi.livenet". An open connection sends no pings: the server's keepalives show it alive
// (IWebsocketClient resets a connection that misses them). Closing waits 5 s for the peer's
// close frame and 5 s more for the socket's shutdown; a connection's handlers run through its
// own strand. Sockets are opened close-on-exec.
#include <memory>
#include <string>

#include "livenet/i_websocket_client.h"

namespace websocketpp::log {

// The endpoint's logging: channels named as the WebSocket library names them, written to the
// system log at info level when their dynamic bit is on.
class custom_log {
 public:
  custom_log() = default;
  void set_channels(uint32_t mask) { dynamic_ |= mask & static_; }
  void clear_channels(uint32_t mask) { dynamic_ &= ~mask; }
  bool static_test(uint32_t channel) const { return (static_ & channel) != 0; }
  bool dynamic_test(uint32_t channel) const { return (dynamic_ & channel) != 0; }
  // "[name] text"; `name` is the channel's name.
  void write(uint32_t channel, const char* name, const std::string& text) const;

 private:
  uint32_t static_ = 0xFFFFFFFFu;
  uint32_t dynamic_ = 0;
};

}  // namespace websocketpp::log

namespace websocketpp {

class EndpointBase;

// What both clients share: the endpoint behind the ten operations.
class BasicClient : public IWebsocketClient {
 public:
  ~BasicClient() override;

 protected:
  BasicClient(const std::string& server_url, uint32_t user_id, WebSocketCallback* callback,
              bool tls);

  bool do_init(boost::asio::io_context& io) override;
  void do_uninit() override {}
  bool do_connect(std::shared_ptr<websocketpp::uri> uri) override;
  void do_disconnect() override;
  void do_disconnect(websocketpp::connection_hdl hdl) override;
  bool do_send_data(const std::string& text) override;
  std::string endpoint_pair() override;
  std::string endpoint_pair(websocketpp::connection_hdl hdl) override;
  std::string error_message(websocketpp::connection_hdl hdl) override;
  bool check_connection(websocketpp::connection_hdl hdl) override;

 private:
  std::unique_ptr<EndpointBase> _endpoint;
  websocketpp::connection_hdl _hdl;
  bool tls_ = false;
};

}  // namespace websocketpp

// Plain TCP ("ws"); a secure address is refused with "endpoint not secure".
class WebsocketClientForTest : public websocketpp::BasicClient {
 public:
  WebsocketClientForTest(const std::string& server_url, uint32_t user_id,
                         WebSocketCallback* callback)
      : BasicClient(server_url, user_id, callback, false) {}
};

// TLS ("wss"): the server's chain is verified against the default trust store and its
// certificate must match the host of the address, which also goes out as the server name.
class WebsocketClient : public websocketpp::BasicClient {
 public:
  WebsocketClient(const std::string& server_url, uint32_t user_id, WebSocketCallback* callback)
      : BasicClient(server_url, user_id, callback, true) {}
};
