#pragma once
// A peer on loopback for a channel's tests: it listens on 127.0.0.1 and
// keeps the one connection it accepts.
#include <memory>

#include "platform/dispatch/queue.h"
#include "platform/net/tcp_socket.h"

namespace casting::testing {

struct LoopbackPeer : net::TcpSocketDelegate {
  explicit LoopbackPeer(dispatch::Queue& q) : server(this, q) {}
  void socketDidAccept(net::TcpSocket&, std::unique_ptr<net::TcpSocket> s) override {
    peer = std::move(s);
    peer->setDelegate(this);
  }
  net::TcpSocket server;
  std::unique_ptr<net::TcpSocket> peer;
};

}  // namespace casting::testing
