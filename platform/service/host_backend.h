#pragma once
// The host's side of the TCP connection to the service. The dev host talks to
// the service only through this, so the embedded scripted service and a real
// connection are interchangeable.
#include <functional>

#include "platform/service/tcp_message.h"

namespace service {

class HostBackend {
 public:
  using PacketSink = std::function<void(const TcpPacket& packet)>;
  virtual ~HostBackend() = default;
  // Hands a command to the service. Its reply, and any notify, reach the sink.
  virtual void send(const TcpCommand& command) = 0;
  virtual void setPacketSink(PacketSink sink) = 0;
};

}  // namespace service
