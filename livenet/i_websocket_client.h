#pragma once
// The signalling channel's logic, apart from the WebSocket endpoint: it owns the host resolver,
// keeps the connection state, wraps every payload in a JSON envelope ({"cid","data","logid"},
// keys sorted, data in base64) and unwraps received ones, answers the server's keepalives,
// watches liveness (11 s without a keepalive, or a 21 s gap between checks, resets the
// connection) and reconnects by a fixed policy paced by the client core's sends: two
// immediate attempts, then one a second for three attempts, then one every five seconds.
//
// The concrete clients hold the endpoint and implement the ten do_ operations. Everything
// runs on the worker thread of the client core's I/O context.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "livenet/host_resolver.h"
#include "platform/rtcbase/sigslot.h"

namespace websocketpp {
// A weak handle on one connection of the endpoint.
using connection_hdl = std::weak_ptr<void>;
}  // namespace websocketpp

class WebSocketCallback {
 public:
  virtual void on_open() = 0;
  virtual void on_close() = 0;
  // The decoded "data" of a received envelope (a packed control packet); `len` may be 0.
  // 0 when handled or ignored, -1 when not; the channel does not act on the result.
  virtual int on_message(const uint8_t* data, int len) = 0;

 protected:
  ~WebSocketCallback() = default;
};

class IWebsocketClient : public sigslot::has_slots {
 public:
  enum ConnectState { WAIT_DNS = 0, DISCONNECTED = 1, CONNECTING = 2, CONNECTED = 3 };

  static constexpr int64_t kKeepaliveTimeoutMs = 11000;
  static constexpr int64_t kSleepGapMs = 21000;
  static constexpr int64_t kUnwritableMs = 5999;

  IWebsocketClient(const std::string& server_url, uint32_t user_id, WebSocketCallback* callback);
  ~IWebsocketClient() override;

  // Creates the resolver (which starts looking the server up) and binds the endpoint. Tests
  // give a scripted `lookup`; without one the system's.
  void init(boost::asio::io_context& io,
            std::shared_ptr<websocketpp::HostLookup> lookup = nullptr);
  void uninit();
  void connect();
  void disconnect();
  // True only when the envelope was handed to the open connection.
  bool send_data(const uint8_t* data, int len);
  void on_nic_changed(const std::string& default_ip, const std::vector<std::string>& local_ips);
  void on_periodic_check();
  void on_app_online();
  // "[active cid:.. since keepalive 3s, networked:true]".
  std::string toString() const;
  std::string toVerboseString() const;

  ConnectState connect_state() const { return static_cast<ConnectState>(_connect_state); }
  websocketpp::HostResolver* resolver() const { return _resolver.get(); }
  static const char* state_name(int state);

 protected:
  virtual bool do_init(boost::asio::io_context& io) = 0;
  virtual void do_uninit() = 0;
  virtual bool do_connect(std::shared_ptr<websocketpp::uri> uri) = 0;
  virtual void do_disconnect() = 0;
  virtual void do_disconnect(websocketpp::connection_hdl hdl) = 0;
  virtual bool do_send_data(const std::string& text) = 0;
  virtual std::string endpoint_pair() = 0;
  virtual std::string endpoint_pair(websocketpp::connection_hdl hdl) = 0;
  virtual std::string error_message(websocketpp::connection_hdl hdl) = 0;
  virtual bool check_connection(websocketpp::connection_hdl hdl) = 0;

  // Endpoint handlers.
  void on_open(websocketpp::connection_hdl hdl);
  void on_close(websocketpp::connection_hdl hdl);
  void on_fail(websocketpp::connection_hdl hdl);
  void on_message(websocketpp::connection_hdl hdl, const std::string& payload);
  void on_dns_resolved(websocketpp::HostResolver::Trigger trigger);

  const std::string& server_url() const { return _server_url; }

 private:
  void set_state(ConnectState state);
  void reset();

  uint32_t _user_id;
  uint64_t _cid = 0;
  std::string _server_url;
  WebSocketCallback* _callback;
  bool _inited = false;
  bool _networked = true;
  std::unique_ptr<websocketpp::HostResolver> _resolver;
  int32_t _connect_state = WAIT_DNS;
  int64_t _state_change_ms;
  int32_t _reconnect_times = 0;
  bool _nic_reconnected = false;
  bool _quick_reconnected = false;
  int64_t _keepalive_ms;
  int64_t _last_check_ms;
};

// A connection id or log id: the user number in the high 32 bits, a random low half.
uint64_t NewSignallingId(uint32_t user_id);
