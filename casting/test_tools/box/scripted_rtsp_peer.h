#pragma once
// A box's text-protocol side for the older transports (RTSP/1.0 and HTTP/1.1
// requests over TCP) on loopback: it takes one connection, cuts the requests
// by head and Content-Length, keeps them, and answers each with what the
// script says (200 OK with no body unless told otherwise; an empty answer
// sends nothing). Runs on the given queue.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/queue.h"
#include "platform/net/tcp_socket.h"

namespace casting::box {

class ScriptedRtspPeer : private net::TcpSocketDelegate {
 public:
  using Script = std::function<std::string(const std::string& request)>;

  explicit ScriptedRtspPeer(dispatch::Queue& queue);
  ~ScriptedRtspPeer() override;

  // Listens on 127.0.0.1; false when it cannot.
  bool start();
  uint16_t port() const;
  void write(const std::string& bytes);
  void disconnect();

  Script script;
  // The requests received, whole, in order; and their first lines.
  std::vector<std::string> requests;
  std::vector<std::string> firstLines() const;
  bool connected() const { return peer_ && peer_->isConnected(); }

  static std::string ok(const std::string& extraHead = {}, const std::string& body = {});

 private:
  void socketDidAccept(net::TcpSocket&, std::unique_ptr<net::TcpSocket> accepted) override;
  void socketDidRead(net::TcpSocket&, net::Bytes data, long tag) override;
  void socketDidDisconnect(net::TcpSocket&, std::error_code) override;

  net::TcpSocket server_;
  std::unique_ptr<net::TcpSocket> peer_;
  std::vector<uint8_t> buffer_;
};

}  // namespace casting::box
