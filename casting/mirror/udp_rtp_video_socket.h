#pragma once
// UDPRtpVideoSocket: video bytes to a box as plain UDP datagrams, one per
// send, with nothing added; what the box sends back goes to the delegate.
// Sends hop to the main queue, so any queue may send and datagrams leave in
// call order. Every failure is silent.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/queue.h"
#include "platform/net/udp_socket.h"

namespace casting {

class UDPRtpVideoSocket;

class UDPRtpVideoSocketDelegate {
 public:
  virtual ~UDPRtpVideoSocketDelegate() = default;
  // One received datagram.
  virtual void socketParseOnePacket(UDPRtpVideoSocket&, const std::vector<uint8_t>&) {}
};

class UDPRtpVideoSocket : private net::UdpSocketDelegate {
 public:
  // Receive callbacks run on `queue` (null: the main queue).
  explicit UDPRtpVideoSocket(dispatch::Queue* queue = nullptr);
  ~UDPRtpVideoSocket() override;

  UDPRtpVideoSocketDelegate* delegate = nullptr;
  // Carried for the caller; the socket never reads or writes them.
  std::vector<uint8_t> receivedPacketQueue;
  std::string sendCommand;
  int fileHandle = -1;  // a descriptor, not owned
  // The destination; a send without an association goes here when set.
  std::string ipAddress;
  int64_t port = 0;

  void connectToServerWithIp(const std::string& ip, int64_t port);
  void sendData(std::vector<uint8_t> data, int64_t tag);
  void disconnectTheCurrentNetwork();
  bool isConnect() const;
  void parseOnePacket(const std::vector<uint8_t>&) {}

 private:
  void udpSocketDidReceive(net::UdpSocket&, std::vector<uint8_t> datagram, const std::string&,
                           uint16_t) override;

  dispatch::Queue& queue_;
  std::unique_ptr<net::UdpSocket> asyncScoket_;
  std::shared_ptr<UDPRtpVideoSocket*> self_ = std::make_shared<UDPRtpVideoSocket*>(this);
};

}  // namespace casting
