#pragma once
// Waits on a thread for its sockets to become readable or writable (epoll) and dispatches
// their events; a wake-up from another thread ends a wait early.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/rtcbase/async_packet_socket.h"
#include "platform/rtcbase/network_monitor.h"

namespace rtc {

class AsyncUDPSocket;

class SocketServer {
 public:
  // An object that the server tells when its descriptor is ready.
  class Dispatcher {
   public:
    virtual ~Dispatcher() = default;
    virtual void OnReadable() = 0;
    virtual void OnWritable() = 0;
  };

  // Null when the system refuses an epoll instance or an event descriptor.
  static std::unique_ptr<SocketServer> Create();
  ~SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  // A datagram socket of `family`, not bound yet; null when the system refuses one.
  AsyncUDPSocket* CreateAsyncUdpSocket(int family);

  // Waits up to `timeout_ms` (-1: until woken) and dispatches what is ready; `busy` is called
  // with true before dispatching and false after.
  void Wait(int timeout_ms, const std::function<void(bool)>& busy);
  void WakeUp();

  // Asked to bind each socket that is bound to a specific address to that address's network
  // (borrowed; null: none).
  void set_network_binder(NetworkBinderInterface* binder) { network_binder_ = binder; }
  NetworkBinderInterface* network_binder() const { return network_binder_; }

  bool Add(int fd, Dispatcher* dispatcher);
  void Remove(int fd);
  // Also asks for writability (until it is reported once).
  void WantWritable(int fd, Dispatcher* dispatcher, bool want);

 private:
  SocketServer(int epoll_fd, int wake_fd);
  int epoll_fd_;
  int wake_fd_;
  // Registered descriptors by a number of their own: a dispatcher deleted during a round
  // (or a new one at its address) is never mistaken for the one an event named.
  std::map<uint64_t, Dispatcher*> dispatchers_;
  std::map<int, uint64_t> ids_;
  uint64_t next_id_ = 1;
  NetworkBinderInterface* network_binder_ = nullptr;
};

class AsyncUDPSocket : public AsyncPacketSocket, private SocketServer::Dispatcher {
 public:
  ~AsyncUDPSocket() override;

  // False with the error set when the address cannot be bound.
  bool Bind(const SocketAddress& address);
  SocketAddress GetLocalAddress() const override;
  int SendTo(const void* data, size_t size, const SocketAddress& to,
             const PacketOptions& options) override;
  int Close() override;
  State GetState() const override { return state_; }
  int GetOption(Socket::Option option, int* value) override;
  int SetOption(Socket::Option option, int value) override;
  int GetError() const override { return error_; }
  void SetError(int error) override { error_ = error; }
  int descriptor() const { return fd_; }

 private:
  friend class SocketServer;
  AsyncUDPSocket(SocketServer* server, int fd, int family);
  void OnReadable() override;
  void OnWritable() override;

  SocketServer* server_;
  int fd_;
  int family_;
  State state_ = STATE_CLOSED;
  int error_ = 0;
  bool want_writable_ = false;
  // False once deleted: a handler of a read may delete the socket.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace rtc
