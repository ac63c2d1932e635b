/*
 * Sends each buffer from the main queue to one box and passes what comes back to the delegate.
 * connectToServerWithIp stores the destination and ties a socket to it; sendData uses that socket,
 * or makes a plain one and addresses each datagram itself.
 */
#include "casting/mirror/udp_rtp_video_socket.h"

namespace casting {

UDPRtpVideoSocket::UDPRtpVideoSocket(dispatch::Queue* queue)
    : queue_(queue ? *queue : dispatch::mainQueue()) {}

// Sends still queued hold self_, so clearing it first turns them into no-ops instead of letting
// them reach a dead object.
UDPRtpVideoSocket::~UDPRtpVideoSocket() {
  *self_ = nullptr;
  disconnectTheCurrentNetwork();
}

bool UDPRtpVideoSocket::isConnect() const { return asyncScoket_ && asyncScoket_->isConnected(); }

void UDPRtpVideoSocket::connectToServerWithIp(const std::string& ip, int64_t p) {
  if (isConnect()) {
    asyncScoket_->close();
    asyncScoket_.reset();
  }
  port = p;
  ipAddress = ip;
  asyncScoket_ =
      std::make_unique<net::UdpSocket>(static_cast<net::UdpSocketDelegate*>(this), queue_);
  if (asyncScoket_->connect(ip, static_cast<uint16_t>(p))) asyncScoket_->beginReceiving();
}

void UDPRtpVideoSocket::sendData(std::vector<uint8_t> data, int64_t tag) {
  dispatch::mainQueue().async([self = self_, data = std::move(data), tag]() mutable {
    UDPRtpVideoSocket* s = *self;
    if (!s || !s->asyncScoket_) {
      // After a disconnect a socket is made anew here, provided a destination is stored; otherwise
      // the data is dropped.
      if (!s || s->ipAddress.empty() || s->port == 0) return;
      s->asyncScoket_ =
          std::make_unique<net::UdpSocket>(static_cast<net::UdpSocketDelegate*>(s), s->queue_);
    }
    if (s->isConnect())
      s->asyncScoket_->send(std::move(data), dispatch::Millis(0), static_cast<long>(tag));
    else if (!s->ipAddress.empty() && s->port != 0)
      s->asyncScoket_->send(std::move(data), s->ipAddress, static_cast<uint16_t>(s->port),
                            dispatch::Millis(0), static_cast<long>(tag));
  });
}

void UDPRtpVideoSocket::disconnectTheCurrentNetwork() {
  if (!asyncScoket_) return;
  asyncScoket_->close();
  asyncScoket_.reset();
}

void UDPRtpVideoSocket::udpSocketDidReceive(net::UdpSocket&, std::vector<uint8_t> datagram,
                                            const std::string&, uint16_t) {
  if (delegate) delegate->socketParseOnePacket(*this, datagram);
}

}  // namespace casting
