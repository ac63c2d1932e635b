#pragma once
// Asynchronous UDP sockets over standalone Asio, with the same threading as
// TcpSocket: callbacks on the given queue, time-outs as timers of that queue.
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/dispatch/queue.h"

namespace net {

class UdpSocket;

class UdpSocketDelegate {
 public:
  virtual ~UdpSocketDelegate() = default;
  virtual void udpSocketDidReceive(UdpSocket& socket, std::vector<uint8_t> datagram,
                                   const std::string& host, uint16_t port) {}
  virtual void udpSocketDidSend(UdpSocket& socket, long tag) {}
  // The send failed or did not finish within its time-out.
  virtual void udpSocketDidNotSend(UdpSocket& socket, long tag, std::error_code error) {}
};

class UdpSocket {
 public:
  UdpSocket(UdpSocketDelegate* delegate, dispatch::Queue& queue);
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;

  // Binds to a numeric address and port (0 picks one). False on failure.
  bool bind(const std::string& host, uint16_t port);
  uint16_t localPort() const;
  // Delivers every datagram that arrives until close(). False when unbound.
  bool beginReceiving();
  // Binds to an ephemeral port first when unbound.
  void send(std::vector<uint8_t> datagram, const std::string& host, uint16_t port,
            dispatch::Millis timeout, long tag);
  // Associates the socket with one peer, binding first when unbound. False,
  // with nothing changed, for an address that is not numeric.
  bool connect(const std::string& host, uint16_t port);
  bool isConnected() const;
  // To the associated peer; without one the send fails at once.
  void send(std::vector<uint8_t> datagram, dispatch::Millis timeout, long tag);
  // Ends the binding and the association.
  void close();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace net
