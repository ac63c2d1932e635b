/*
 * Replaces the network beneath the IWebsocketClient base: the do_ overrides return preset results
 * and note what was asked, while open, close, fail and receive call the base's handlers directly
 * on the caller's thread. A successful do_connect makes a new token current, so a test that wants
 * to act on an older connection must copy current() before the next connect. Nothing opens by
 * itself; the test has to call open().
 */
#pragma once
// A signalling client whose endpoint is scripted: connections are tokens, sends are recorded,
// and the test raises open, close, fail and messages on the current or an earlier connection.
#include <memory>
#include <string>
#include <vector>

#include "livenet/i_websocket_client.h"

namespace livenet_test {

class ScriptedWebsocketClient : public IWebsocketClient {
 public:
  using IWebsocketClient::IWebsocketClient;
  using IWebsocketClient::on_message;

  websocketpp::connection_hdl current() const { return current_; }
  void open(websocketpp::connection_hdl hdl) { on_open(hdl); }
  void open() { on_open(current_); }
  void close() { on_close(current_); }
  void close(websocketpp::connection_hdl hdl) { on_close(hdl); }
  void fail() { on_fail(current_); }
  void fail(websocketpp::connection_hdl hdl) { on_fail(hdl); }
  void receive(const std::string& text) { on_message(current_, text); }

  bool init_result = true;
  bool connect_result = true;
  bool send_result = true;
  std::string pair = "192.168.1.9:50000->10.1.2.3:443";
  int connects = 0;
  int disconnects = 0;
  std::vector<std::string> sent;
  std::vector<websocketpp::connection_hdl> closed;
  std::vector<std::string> connected_to;

 protected:
  bool do_init(boost::asio::io_context&) override { return init_result; }
  void do_uninit() override {}
  // connects counts attempts, connected_to only the successful ones. If the first try is refused
  // and the second succeeds, connects is 2, the token holds 2 and connected_to has one entry. A
  // refused try leaves the previous token current.
  bool do_connect(std::shared_ptr<websocketpp::uri> uri) override {
    ++connects;
    if (!connect_result) return false;
    connected_to.push_back(uri->verbose_str());
    current_ = std::make_shared<int>(connects);
    tokens_.push_back(current_);
    return true;
  }
  void do_disconnect() override { ++disconnects; }
  void do_disconnect(websocketpp::connection_hdl hdl) override { closed.push_back(hdl); }
  // The text is recorded even when send_result reports failure.
  bool do_send_data(const std::string& text) override {
    sent.push_back(text);
    return send_result;
  }
  std::string endpoint_pair() override { return pair; }
  std::string endpoint_pair(websocketpp::connection_hdl) override { return pair; }
  std::string error_message(websocketpp::connection_hdl) override { return "connection refused"; }
  // Weak handles have no ==, so two are the same when neither orders before the other. The last
  // term covers the time before the first connect, when an empty handle would match the empty
  // current_.
  bool check_connection(websocketpp::connection_hdl hdl) override {
    return !hdl.owner_before(current_) && !current_.owner_before(hdl) && current_;
  }

 private:
  // Kept alive here so that handles of replaced connections stay distinguishable.
  std::vector<std::shared_ptr<int>> tokens_;
  std::shared_ptr<int> current_;
};

}  // namespace livenet_test
