#pragma once
// MVTolmAudioSocket: the UDP association with a box's audio data port, one
// RTP datagram per encoded sound frame. Until the association holds, sends
// go to the last address explicitly and the association is asked for again.
// sendData may be called from any thread; the rest on the socket's queue.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/queue.h"
#include "platform/net/udp_socket.h"

namespace casting {

class MVTolmAudioSocket : private net::UdpSocketDelegate {
 public:
  explicit MVTolmAudioSocket(dispatch::Queue* queue = nullptr);
  ~MVTolmAudioSocket() override;

  void connectToServerWithIp(const std::string& ip, int64_t port);
  void disconnectSocket();
  void sendData(std::vector<uint8_t> data, int64_t tag);
  // Read on the socket's queue.
  bool isConnect() const;
  const std::string& ipAddress() const { return ipAddress_; }
  int64_t port() const { return port_; }

 private:
  net::UdpSocket& socket();
  bool associate();

  dispatch::Queue& queue_;
  std::unique_ptr<net::UdpSocket> asyncScoket_;
  std::string ipAddress_;
  int64_t port_ = 0;
  std::shared_ptr<MVTolmAudioSocket*> self_ = std::make_shared<MVTolmAudioSocket*>(this);
};

}  // namespace casting
