/*
 * Opens a UDP socket through a socket server, ties it to a named interface, binds it within a port
 * range and enlarges its buffers. The server comes from the thread or is the one given at
 * construction. A missing server, a failed socket creation or a failed bind gives null, while the
 * interface and buffer steps only log an error and carry on.
 */
#include "livenet/p2p/basic_packet_socket_factory.h"

#include <net/if.h>

#include <cerrno>
#include <memory>

#include "platform/rtcbase/logging.h"
#include "platform/rtcbase/socket_server.h"
#include "platform/rtcbase/thread.h"

namespace rtc {

BasicPacketSocketFactory::BasicPacketSocketFactory(Thread* thread) : thread_(thread) {}

BasicPacketSocketFactory::BasicPacketSocketFactory(SocketServer* server) : server_(server) {}

SocketServer* BasicPacketSocketFactory::server() const {
  return thread_ ? thread_->socketserver() : server_;
}

AsyncPacketSocket* BasicPacketSocketFactory::CreateUdpSocket(const SocketAddress& local_address,
                                                             uint16_t min_port, uint16_t max_port,
                                                             const std::string& interface_name) {
  SocketServer* ss = server();
  if (!ss) return nullptr;
  // Held by a smart pointer so that the failed bind below frees the socket.
  std::unique_ptr<AsyncUDPSocket> socket(ss->CreateAsyncUdpSocket(local_address.family()));
  if (!socket) return nullptr;

  const unsigned index = if_nametoindex(interface_name.c_str());
  if (index == 0) {
    RTC_LOG(LS_ERROR) << interface_name << " if_nametoindex failed with error " << errno;
  } else if (socket->SetOption(Socket::OPT_BOUND_IF, static_cast<int>(index)) != 0) {
    RTC_LOG(LS_ERROR) << "Set socket option OPT_BOUND_IF failed with error "
                      << socket->GetError();
  }

  bool bound = false;
  if (min_port == 0 && max_port == 0) {
    bound = socket->Bind(local_address);
  } else if (max_port >= min_port) {
    // A 32-bit counter lets the loop end when max_port is 65535, where a 16-bit one would wrap to
    // 0. With 5000 to 5002 and 5000 taken, 5001 is bound and the loop stops.
    for (uint32_t port = min_port; port <= max_port && !bound; ++port) {
      bound = socket->Bind(SocketAddress(local_address.ipaddr(), static_cast<int>(port)));
    }
  }
  if (!bound) {
    RTC_LOG(LS_ERROR) << "UDP bind failed with error " << socket->GetError();
    return nullptr;
  }

  socket->SetOption(Socket::OPT_SNDBUF, kSocketBufferBytes);
  socket->SetOption(Socket::OPT_RCVBUF, kSocketBufferBytes);
  // Read back because the system may grant less than was asked without failing the call.
  int send = 0, receive = 0;
  socket->GetOption(Socket::OPT_SNDBUF, &send);
  socket->GetOption(Socket::OPT_RCVBUF, &receive);
  if (send < kSocketBufferBytes || receive < kSocketBufferBytes) {
    RTC_LOG(LS_ERROR) << "set socket buffer size failed. send:" << send << " recv:" << receive;
  }
  return socket.release();
}

AsyncResolverInterface* BasicPacketSocketFactory::CreateAsyncResolver() {
  return new AsyncResolver();
}

}  // namespace rtc
