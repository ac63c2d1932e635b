#pragma once
// Asynchronous TCP sockets of the casting code over standalone Asio. Network
// work runs on one shared I/O thread; every delegate callback is delivered on
// the queue given at creation, and every call into a socket is to come from
// that queue too. Time-outs are timers of that queue, so a queue on a virtual
// clock makes them virtual as well. Reads and writes carry a caller's tag that
// comes back with their callback. Addresses are numeric IPv4 or IPv6 texts.
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "platform/dispatch/queue.h"

namespace net {

using Bytes = std::vector<uint8_t>;

class TcpSocket;

// Every callback is optional.
class TcpSocketDelegate {
 public:
  virtual ~TcpSocketDelegate() = default;
  virtual void socketDidConnect(TcpSocket& socket, const std::string& host, uint16_t port) {}
  // Once per connection, whatever ended it: the peer, an error, a time-out
  // (std::errc::timed_out) or disconnect() (no error).
  virtual void socketDidDisconnect(TcpSocket& socket, std::error_code error) {}
  virtual void socketDidRead(TcpSocket& socket, Bytes data, long tag) {}
  virtual void socketDidWrite(TcpSocket& socket, long tag) {}
  // A listening socket's new connection; it starts with this delegate.
  virtual void socketDidAccept(TcpSocket& listener, std::unique_ptr<TcpSocket> accepted) {}
};

class TcpSocket {
 public:
  // Zero or negative time-outs mean none.
  static constexpr dispatch::Millis kNoTimeout{0};

  TcpSocket(TcpSocketDelegate* delegate, dispatch::Queue& queue);
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  void setDelegate(TcpSocketDelegate* delegate);
  dispatch::Queue& queue() const;

  // Starts connecting. False, with nothing started, when the address is not
  // numeric (unless `resolveNames`, which looks host names up first) or the
  // socket is already connecting, connected or listening.
  bool connect(const std::string& host, uint16_t port, dispatch::Millis timeout,
               bool resolveNames = false);
  // The numeric address later connections to numeric addresses leave from
  // (a peer that must see a given sender). False, changing nothing, when it
  // is not a numeric address.
  bool setLocalAddress(const std::string& address);
  // Listens on host:port (port 0 picks one, see localPort). False on failure.
  bool acceptOn(const std::string& host, uint16_t port);
  uint16_t localPort() const;
  const std::string& connectedHost() const;
  uint16_t connectedPort() const;

  bool isConnected() const;
  // Ends the connection (or the listening); the disconnected callback follows.
  void disconnect();

  // Reads whatever arrives next (up to 64 KiB) as one callback.
  void readData(dispatch::Millis timeout, long tag);
  void writeData(Bytes data, dispatch::Millis timeout, long tag);

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace net
