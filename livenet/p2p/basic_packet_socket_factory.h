#pragma once
// Makes the bound UDP socket of each port: from the network thread's socket server, bound to
// the network's interface by name, on a port of the port's range, with 256 KiB buffers.
#include <cstdint>
#include <string>

#include "platform/rtcbase/async_packet_socket.h"
#include "platform/rtcbase/async_resolver.h"
#include "platform/rtcbase/socket_address.h"

namespace rtc {

class SocketServer;
class Thread;

class PacketSocketFactory {
 public:
  virtual ~PacketSocketFactory() = default;
  // A bound socket owned by the caller, or null. Ports 0 and 0 let the system choose.
  virtual AsyncPacketSocket* CreateUdpSocket(const SocketAddress& local_address, uint16_t min_port,
                                             uint16_t max_port,
                                             const std::string& interface_name) = 0;
  // A new resolver owned by the caller (released with its Destroy); null when the factory
  // makes none.
  virtual AsyncResolverInterface* CreateAsyncResolver() { return nullptr; }
};

class BasicPacketSocketFactory : public PacketSocketFactory {
 public:
  static constexpr int kSocketBufferBytes = 262144;

  // Sockets from `thread`'s socket server (borrowed).
  explicit BasicPacketSocketFactory(Thread* thread);
  // Sockets from `server` (borrowed), for a caller without such a thread.
  explicit BasicPacketSocketFactory(SocketServer* server);

  AsyncPacketSocket* CreateUdpSocket(const SocketAddress& local_address, uint16_t min_port,
                                     uint16_t max_port, const std::string& interface_name) override;
  AsyncResolverInterface* CreateAsyncResolver() override;

 private:
  SocketServer* server() const;
  Thread* thread_ = nullptr;
  SocketServer* server_ = nullptr;
};

}  // namespace rtc
